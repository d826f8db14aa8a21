#include "common/data/DataFolderPreparation.h"

#include "common/channel/CommandClient.h"
#include "common/channel/CommandTask.h"
#include "common/data/DataLoader.h"
#include "common/platform/FileTrust.h"
#include "common/platform/KnownFolders.h"
#include "common/platform/TreeOperations.h"
#include "common/system/AccessRule.h"
#include "common/system/Log.h"
#include "common/system/PathLayout.h"
#include "common/system/Utf8.h"

#include <boost/filesystem/operations.hpp>

#include <stdexcept>

namespace vld {

namespace fs = boost::filesystem;

namespace {

// The earlier folder is the user's own data: the merge adds only what the
// user could read and add itself, so it runs here, with the user's rights,
// and never asks for more. Installed code comes from packages alone.
void mergeOldDataFolder(const fs::path& oldFolder, const fs::path& dataFolder)
{
    boost::system::error_code error;
    mergeTree(
        oldFolder, dataFolder, currentAccount(),
        [](const fs::path& entry) { return PathLayout::get().isInstalledCode(entry); }, error);
    if (error) {
        logWarningLine(L"Could not migrate old data folder\nCould not merge '", oldFolder.wstring(), L"' to '",
            dataFolder.wstring(), L"': ", fromUtf8(error.message()));
    }
}

// Whether a user's start creates this shared folder. Made by the user's start,
// it would be the user's: the first install that has root's client running
// makes it. Given back where another user holds it, it would cost a prompt,
// and where declined one at every start of every user: the next install that
// asks for rights anyway gives it back within its one prompt. Only the cache,
// which the start itself writes into, is given back now.
bool createdAtUsersStart(const fs::path& folder, const std::wstring& dataFolder)
{
    return ownerOf(folder) && (folder == cacheFolder(dataFolder) || !belongsToAnotherUser(folder));
}

} // namespace

std::wstring oldDataFolderPath()
{
    const std::optional<std::wstring> localData = localApplicationDataFolder();
    if (!localData)
        return {};
    return *localData + L"/vostreLind";
}

void prepareDataFolder(CommandClient& commandClient, bool relaxPermissions)
{
    const std::wstring dataFolder = PathLayout::get().dataFolder;

    const ptr<CommandTask> create = commandClient.createFolder(dataFolder);
    create->runToCompletion();
    if (!create->getError().isEmpty())
        throw std::runtime_error(toUtf8(L"Could not create Vostrelind folder\n" + create->getError().toString()));

    // Made at root's start, so that a name another account took for one of
    // them is given back to all users once, before anything is written there.
    for (const std::string& shared : sharedFoldersOfTheDataFolder()) {
        const std::wstring folder = (fs::path(dataFolder) / shared).wstring();
        if (currentAccount() != 0 && !createdAtUsersStart(folder, dataFolder))
            continue;
        const ptr<CommandTask> made = commandClient.createFolder(folder);
        made->runToCompletion();
        if (!made->getError().isEmpty())
            logWarningLine(L"Could not create ", folder, L": ", made->getError().toString());
    }

    const std::wstring oldFolder = oldDataFolderPath();
    boost::system::error_code error;
    if (!oldFolder.empty() && fs::symlink_status(oldFolder, error).type() != fs::file_not_found && !error)
        mergeOldDataFolder(oldFolder, dataFolder);

    if (relaxPermissions) {
        const ptr<CommandTask> relax = commandClient.relax(dataFolder);
        relax->runToCompletion();
        if (!relax->getError().isEmpty())
            logWarningLine(L"Could not set permissions on data folder: ", relax->getError().toString());
    }
}

} // namespace vld
