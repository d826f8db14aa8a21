#include "common/system/OwnDownloadPath.h"

#include "common/platform/FileTrust.h"
#include "common/platform/RuntimeFolders.h"

namespace fs = boost::filesystem;

namespace vld {

std::optional<fs::path> heldNameOf(const fs::path& target)
{
    if (currentAccount() == 0)
        return std::nullopt;
    for (const fs::path& name : { target, fs::path(target.string() + ".part"), fs::path(target.string() + ".meta") }) {
        if (belongsToAnotherAccount(name))
            return name;
    }
    return std::nullopt;
}

Result<fs::path> ownDownloadPath(const fs::path& target, const fs::path& sharedFolder)
{
    const Result<fs::path> folder = privateDownloadFolder();
    if (!folder)
        return folder;
    return folder.value() / target.lexically_relative(sharedFolder);
}

fs::path usedDownloadPath(const fs::path& target, const fs::path& sharedFolder)
{
    if (!heldNameOf(target))
        return target;
    const Result<fs::path> own = ownDownloadPath(target, sharedFolder);
    return own ? own.value() : target;
}

} // namespace vld
