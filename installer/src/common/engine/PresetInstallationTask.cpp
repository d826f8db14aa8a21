#include "common/engine/PresetInstallationTask.h"

#include "common/engine/CatalogueNames.h"
#include "common/channel/CommandTask.h"
#include "common/engine/PackageCheck.h"
#include "common/system/Log.h"

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

namespace vld {

PresetInstallationTask::PresetInstallationTask(ptr<CommandClient> commandClient, ptr<DataLoader> dataLoader,
                                               std::wstring displayName, std::wstring package,
                                               std::wstring targetFolder)
    : displayName(std::move(displayName))
    , package(std::move(package))
    , targetFolder(std::move(targetFolder))
    , commandClient(std::move(commandClient))
    , dataLoader(std::move(dataLoader))
{
}

float PresetInstallationTask::getProgress() const
{
    const ptr<FileFuture> fetch = boost::atomic_load(&future);
    return fetch ? fetch->getProgress() * 0.9f : 0.0f;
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

TaskState PresetInstallationTask::doRun()
{
    if (!future)
        boost::atomic_store(&future, dataLoader->getFile(packageServerPath(package), package, true, false, false));

    const TaskState fetched = future->getState();
    if (fetched == TaskState::Failed || fetched == TaskState::Cancelled) {
        setError(Error(L"Could not load factory presets for " + displayName + L".").withCause(future->getError()));
        logWarning(getError().toString().c_str());
        return TaskState::Failed;
    }
    if (fetched != TaskState::Succeeded)
        return TaskState::Running;

    // The presets in place stay until a package is known to be whole.
    const Result<> checked = checkPackage(future->getFilePath(), L"");
    if (!checked) {
        setError(Error(L"Could not install factory presets for " + displayName + L".").withCause(checked.error()));
        logWarning(getError().toString().c_str());
        return TaskState::Failed;
    }

    const ptr<CommandTask> removal = commandClient->remove(targetFolder);
    removal->runToCompletion();
    if (removal->getState() != TaskState::Succeeded) {
        setError(Error(L"Could not remove existing factory presets for " + displayName + L".")
                     .withCause(removal->getError()));
        return removal->getState();
    }

    const ptr<CommandTask> unpacking = commandClient->unzip(future->getFilePath(), L"", targetFolder);
    unpacking->runToCompletion();
    if (unpacking->getState() != TaskState::Succeeded) {
        setError(Error(L"Could not install factory presets for " + displayName + L".")
                     .withCause(unpacking->getError()));
        return unpacking->getState();
    }
    return TaskState::Succeeded;
}

} // namespace vld
