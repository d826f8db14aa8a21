#include "common/data/DataFolderPreparation.h"

#include "common/channel/CommandClient.h"
#include "common/channel/CommandTask.h"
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

    // Made at every start, so that a name another account took for one of
    // them is given back to all users once, before anything is written there.
    for (const std::string& shared : sharedFoldersOfTheDataFolder()) {
        const std::wstring folder = (fs::path(dataFolder) / shared).wstring();
        // Made by a user's start, it would be that user's: the first install
        // that has root's client running makes it through the client.
        if (currentAccount() != 0 && !ownerOf(folder))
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
