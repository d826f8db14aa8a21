/*
 * Decides whose rights may write at a path and maps that decision to a command's rights, or to an
 * error naming the folder.
 */
#include "common/engine/PlaceRights.h"

#include "common/channel/CommandPath.h"
#include "common/platform/FileTrust.h"

namespace fs = boost::filesystem;

namespace vld {

PlaceRights placeRightsFor(const fs::path& path)
{
    // A relative path would be judged against the current folder, and one
    // with ".." on other folders than the kernel passes after links.
    fs::path clean;
    std::wstring refused;
    if (!commandPath(path.wstring(), clean, refused))
        return PlaceRights::Nobody;
    // The user's own rights come first wherever the user may place the entry; root's apply only
    // where the entry's parent is root's place, otherwise nobody writes.
    if (mayPutInPlace(clean))
        return PlaceRights::User;
    return isRootsPlace(clean.parent_path()) ? PlaceRights::Root : PlaceRights::Nobody;
}

std::optional<Rights> commandRightsFor(const fs::path& path, Rights throughRoot)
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

Error nobodyMayWrite(const fs::path& path)
{
    return Error(L"'" + path.parent_path().wstring()
        + L"' belongs to another account: neither this user nor an administrator may change it from here. Please "
          L"check installation folders.");
}

std::optional<Error> refusedFolder(const FormatSetting& format)
{
    // The engine and banks go into the data folder rather than a chosen plug-in folder, so their
    // folder is not judged.
    if (format.isSharedContent())
        return std::nullopt;
    fs::path clean;
    std::wstring refused;
    if (commandPath(format.folder, clean, refused))
        return std::nullopt;
    return Error(refused);
}

} // namespace vld
