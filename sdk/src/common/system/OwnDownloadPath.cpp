/*
 * Works out where this account's copy of a shared-cache file lives. Root (account 0) never gets
 * its own copy. For other accounts, heldNameOf looks for a name held by another account, and
 * writtenCopyPath prefers an existing own copy to the shared target. dropOwnCopy removes that copy
 * and its .meta after a shared write.
 */
#include "common/system/OwnDownloadPath.h"

#include "common/platform/FileTrust.h"
#include "common/platform/RuntimeFolders.h"
#include "common/system/Log.h"

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

namespace vld {

namespace {

// The user's own copy, where the user's own folder exists; none for root,
// whose copies stay in the shared folder.
std::optional<fs::path> ownCopyOf(const fs::path& target, const fs::path& sharedFolder)
{
    if (currentAccount() == 0)
        return std::nullopt;
    const std::optional<fs::path> folder = existingPrivateDownloadFolder();
    if (!folder)
        return std::nullopt;
    // The copy keeps its relative place: a target at a/b under sharedFolder maps to folder/a/b.
    return *folder / target.lexically_relative(sharedFolder);
}

} // namespace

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

bool refusalShowsHeldName(const boost::system::error_code& refusal)
{
    return currentAccount() != 0
        && (refusal == boost::system::errc::operation_not_permitted
            || refusal == boost::system::errc::permission_denied);
}

Result<fs::path> ownDownloadPath(const fs::path& target, const fs::path& sharedFolder)
{
    // Unlike ownCopyOf, this does not exempt root, and it passes on any failure of
    // privateDownloadFolder.
    const Result<fs::path> folder = privateDownloadFolder();
    if (!folder)
        return folder;
    return folder.value() / target.lexically_relative(sharedFolder);
}

fs::path writtenCopyPath(const fs::path& target, const fs::path& sharedFolder)
{
    const std::optional<fs::path> own = ownCopyOf(target, sharedFolder);
    boost::system::error_code error;
    // A link is examined itself, not its target, so a dangling link still counts as a copy.
    if (own && fs::exists(fs::symlink_status(*own, error)))
        return *own;
    return target;
}

void dropOwnCopy(const fs::path& target, const fs::path& sharedFolder)
{
    const std::optional<fs::path> own = ownCopyOf(target, sharedFolder);
    if (!own)
        return;
    for (const fs::path& name : { *own, fs::path(own->string() + ".meta") }) {
        boost::system::error_code error;
        // A name that is already gone is not an error. Any other failure is logged, and the next
        // name is still tried.
        fs::remove(name, error);
        if (error)
            logWarningLine(L"Could not remove the earlier copy ", name, L": ", error.message());
    }
}

} // namespace vld
