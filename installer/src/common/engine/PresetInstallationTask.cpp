#include "common/engine/PresetInstallationTask.h"

#include "common/channel/CommandTask.h"
#include "common/engine/PackageCheck.h"
#include "common/platform/FileTrust.h"
#include "common/system/PathLayout.h"

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

namespace vld {

PresetInstallationTask::PresetInstallationTask(ptr<CommandClient> commandClient, ptr<DataLoader> dataLoader,
    std::wstring displayName, std::wstring package, std::wstring targetFolder)
    : PackageTask(std::move(dataLoader), std::move(package), false)
    , displayName(std::move(displayName))
    , targetFolder(std::move(targetFolder))
    , commandClient(std::move(commandClient))
{
}

std::wstring PresetInstallationTask::getDescription() const
{
    return L"Installing " + displayName + L"...";
}

std::wstring PresetInstallationTask::checkMissingFiles() const
{
    boost::system::error_code error;
    const fs::file_status status = fs::symlink_status(targetFolder, error);
    if (!error && fs::exists(status))
        return {};
    return displayName + L" presets are missing.";
}

bool PresetInstallationTask::needsRights() const
{
    const ptr<FileFuture> package = arrivedPackage();
    return package && !keepsInstalledPresets(package->getFilePath());
}

bool PresetInstallationTask::keepsInstalledPresets(const std::wstring& packagePath) const
{
    const fs::path productFolder = fs::path(targetFolder).parent_path();
    boost::system::error_code error;
    std::wstring whyNot;
    return fs::symlink_status(productFolder, error).type() == fs::directory_file && ownerOf(productFolder) == 0u
        && ownerOf(targetFolder) == 0u && !firstUntrustedEntryInTree(PathLayout::get().dataFolder, targetFolder, whyNot)
        && holdsPackageFiles(packagePath, L"", targetFolder);
}

TaskState PresetInstallationTask::doRun()
{
    const TaskState fetched = fetchPackage(L"Could not load factory presets for " + displayName + L".");
    if (fetched != TaskState::Succeeded)
        return fetched;

    const std::wstring packagePath = fetchedPackage()->getFilePath();
    if (keepsInstalledPresets(packagePath))
        return TaskState::Succeeded;
    // The presets in place stay until a package is known to be whole.
    const Result<> checked = checkPackage(packagePath, L"");
    if (!checked)
        return fail(Error(L"Could not install factory presets for " + displayName + L".").withCause(checked.error()));

    // The product's presets folder is every user's: one that another account
    // took is given back before anything is put in it. It and the presets
    // are root's alone, so that the first user to install neither owns what
    // the next one loads nor may remove what the next one saves.
    const ptr<CommandTask> productFolder
        = commandClient->createFolder(fs::path(targetFolder).parent_path().wstring(), Rights::Shared);
    productFolder->runToCompletion();
    if (productFolder->getState() != TaskState::Succeeded) {
        setError(
            Error(L"Could not install factory presets for " + displayName + L".").withCause(productFolder->getError()));
        return productFolder->getState();
    }

    // The new presets take the place of the installed ones in one step.
    const ptr<CommandTask> unpacking = commandClient->unzip(packagePath, L"", targetFolder, Rights::Shared);
    unpacking->runToCompletion();
    if (unpacking->getState() != TaskState::Succeeded) {
        setError(
            Error(L"Could not install factory presets for " + displayName + L".").withCause(unpacking->getError()));
        return unpacking->getState();
    }
    return TaskState::Succeeded;
}

} // namespace vld
