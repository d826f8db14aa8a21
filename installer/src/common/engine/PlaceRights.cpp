#include "common/engine/PlaceRights.h"

#include "common/platform/FileTrust.h"

namespace vld {

PlaceRights placeRightsFor(const boost::filesystem::path& path)
{
    if (mayPutInPlace(path))
        return PlaceRights::User;
    return isRootsPlace(path.parent_path()) ? PlaceRights::Root : PlaceRights::Nobody;
}

std::optional<Rights> commandRightsFor(const boost::filesystem::path& path, Rights throughRoot)
{
    switch (placeRightsFor(path)) {
    case PlaceRights::User:
        return Rights::Own;
    case PlaceRights::Root:
        return throughRoot;
    case PlaceRights::Nobody:
        break;
    }
    return std::nullopt;
}

Error nobodyMayWrite(const boost::filesystem::path& path)
{
    return Error(L"'" + path.parent_path().wstring()
        + L"' belongs to another account: neither this user nor an administrator may change it from here. Please "
          L"check installation folders.");
}

} // namespace vld
