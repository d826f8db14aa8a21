#include "common/engine/DependencyInstallationTask.h"

#include "common/channel/CommandTask.h"
#include "common/engine/CatalogueNames.h"
#include "common/engine/PackageCheck.h"
#include "common/platform/AtomicFile.h"
#include "common/platform/RegularFile.h"
#include "common/platform/SystemErrorText.h"
#include "common/system/Log.h"
#include "common/system/NumberFormatter.h"
#include "common/system/PathLayout.h"
#include "common/system/Utf8.h"

#include <boost/filesystem/operations.hpp>

#include <cerrno>

namespace fs = boost::filesystem;

namespace vld {

namespace {

bool somethingExistsAt(const fs::path& path)
{
    boost::system::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    return !error && fs::exists(status);
}

} // namespace

DependencyInstallationTask::DependencyInstallationTask(
    ptr<CommandClient> commandClient, ptr<DataLoader> dataLoader, std::wstring id, std::wstring package)
    : id(std::move(id))
    , package(std::move(package))
    , commandClient(std::move(commandClient))
    , dataLoader(std::move(dataLoader))
{
}

std::wstring DependencyInstallationTask::dependencyFolder() const
{
    return (fs::path(PathLayout::get().dataFolder) / "dependencies" / id).wstring();
}

std::wstring DependencyInstallationTask::markerPath() const
{
    return (fs::path(PathLayout::get().dataFolder) / "dependencies" / (id + L".installed")).wstring();
}

float DependencyInstallationTask::getProgress() const
{
    const ptr<FileFuture> fetch = boost::atomic_load(&future);
    return fetch ? fetch->getProgress() * 0.9f : 0.0f;
}

std::wstring DependencyInstallationTask::getDescription() const
{
    const ptr<FileFuture> fetch = boost::atomic_load(&future);
    if (fetch && fetch->getState() != TaskState::Succeeded)
        return L"Downloading additional files (" + NumberFormatter().format(fetch->getProgress() * 100.0f) + L"%)";
    return L"Installing additional files...";
}

std::wstring DependencyInstallationTask::checkMissingFiles() const
{
    if (somethingExistsAt(dependencyFolder()) && somethingExistsAt(markerPath()))
        return {};
    return L"Some additional files (" + id + L") are missing.";
}

TaskState DependencyInstallationTask::doRun()
{
    if (!future)
        boost::atomic_store(&future, dataLoader->getFile(packageServerPath(package), package, true, true, false));

    const TaskState fetched = future->getState();
    if (fetched == TaskState::Failed || fetched == TaskState::Cancelled)
        return fail(Error(L"Could not load additional files (" + id + L").").withCause(future->getError()));
    if (fetched != TaskState::Succeeded)
        return TaskState::Running;

    if (fs::exists(dependencyFolder())) {
        if (isUpToDate())
            return TaskState::Succeeded;
        if (const auto failed = removeOldCopy())
            return *failed;
    }

    const ptr<CommandTask> unpacking = commandClient->unzip(future->getFilePath(), L"", dependencyFolder());
    unpacking->runToCompletion();
    if (!unpacking->getError().isEmpty()) {
        setError(Error(L"Could not install additional files (" + id + L").").withCause(unpacking->getError()));
        logWarning(getError().toString().c_str());
    }
    if (unpacking->getState() == TaskState::Succeeded)
        writeMarker();
    return unpacking->getState();
}

bool DependencyInstallationTask::isUpToDate() const
{
    const std::wstring marker = markerPath();
    if (!fs::exists(marker))
        return false;
    const std::optional<std::string> content = readRegularFile(marker);
    if (!content) {
        logWarningLine(L"Could not load \"", marker, L"\".\n", systemErrorText(errno));
        return false;
    }
    return fromUtf8(*content) == package;
}

std::optional<TaskState> DependencyInstallationTask::removeOldCopy()
{
    // Unpacking over stale files would mix two versions under a marker that names one.
    const Result<> checked = checkPackage(future->getFilePath(), L"");
    if (!checked)
        return fail(Error(L"Could not install additional files (" + id + L").").withCause(checked.error()));
    for (const std::wstring& path : { dependencyFolder(), markerPath() }) {
        const ptr<CommandTask> removal = commandClient->remove(path);
        removal->runToCompletion();
        if (removal->getState() != TaskState::Succeeded)
            return fail(Error(L"Could not install additional files (" + id + L").").withCause(removal->getError()));
    }
    return std::nullopt;
}

void DependencyInstallationTask::writeMarker() const
{
    // Written with the access rule applied: the folder's inherited defaults
    // would leave the record writable by every user.
    const std::wstring marker = markerPath();
    const Result<> written = writeFileAtomically(marker, toUtf8(package));
    if (!written)
        logWarningLine(L"Could not save \"", marker, L"\".\n", written.error().toString());
}

} // namespace vld
