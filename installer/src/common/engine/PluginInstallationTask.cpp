#include "common/engine/PluginInstallationTask.h"

#include "common/channel/CommandTask.h"
#include "common/engine/PackageCheck.h"
#include "common/engine/PluginFileVersion.h"
#include "common/engine/PluginUninstallationTask.h"
#include "common/platform/FileTrust.h"
#include "common/system/Log.h"
#include "common/system/PathLayout.h"
#include "common/system/Utf8.h"

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

namespace vld {

namespace {

constexpr std::int32_t engineId = 5;
constexpr std::int32_t bankId = 6;

bool somethingExistsAt(const fs::path& path)
{
    boost::system::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    return !error && status.type() != fs::file_not_found && status.type() != fs::status_error;
}

} // namespace

PluginInstallationTask::PluginInstallationTask(ptr<CommandClient> commandClient, ptr<DataLoader> dataLoader,
    std::wstring displayName, std::wstring fileName, std::wstring package, FormatSetting format, std::uint32_t release)
    : PackageTask(std::move(dataLoader), std::move(package), true)
    , displayName(std::move(displayName))
    , fileName(std::move(fileName))
    , format(std::move(format))
    , release(release)
    , commandClient(std::move(commandClient))
{
}

std::wstring PluginInstallationTask::getDescription() const
{
    if (format.id == bankId)
        return L"Installing Content Bank \"" + displayName + L"\"...";
    return L"Installing " + displayName + L"...";
}

std::wstring PluginInstallationTask::checkMissingFiles() const
{
    if (somethingExistsAt(targetPath()))
        return {};
    return displayName + L" is missing " + format.displayName + L" files.";
}

bool PluginInstallationTask::needsRights() const
{
    if (format.id != engineId)
        return !mayPutInPlace(targetPath());
    // Another account's engine is replaced through root's client, unless it
    // holds this release: one whose version cannot be read (a folder of
    // files) tells that only once the package is there.
    if (!belongsToAnotherAccount(targetPath()))
        return false;
    std::wstring whyNot;
    if (firstUntrustedEntryInTree(format.folder, targetPath(), whyNot))
        return true;
    const std::uint32_t installed = pluginFileVersion(targetPath());
    return installed != 0 && installed != release;
}

std::wstring PluginInstallationTask::targetPath() const
{
    return (fs::path(format.folder) / (fileName + L"." + format.extension)).wstring();
}

TaskState PluginInstallationTask::doRun()
{
    const TaskState fetched = fetchPackage(L"Could not install " + displayName + L".");
    if (fetched != TaskState::Succeeded)
        return fetched;
    const ptr<FileFuture> future = fetchedPackage();
    if (future->getDownloadTaskState() != TaskState::Succeeded)
        return fail(Error(L"Could not fetch " + displayName + L".").withCause(future->getDownloadTaskError()));

    const std::wstring prefix = fileName + L"." + format.packageName;
    // A trusted engine with the package's very bytes stays, one file or a
    // folder of them, and asks for no rights (see rightsForUnpack); but the
    // user's own copy becomes root's wherever root's client runs anyway.
    if (format.id == engineId && isTrustedCopyOf(future->getFilePath(), prefix)
        && !(belongsToThisUser(targetPath()) && commandClient->isClientRunning()))
        logInfoLine(L"Keeping ", targetPath(), L": it holds the package's files already");
    else {
        // A damaged package must not cost the user the version that is
        // installed; a current engine was compared with the whole entry.
        const Result<> checked = checkPackage(future->getFilePath(), prefix);
        if (!checked)
            return fail(Error(L"Could not install " + displayName + L".").withCause(checked.error()));
        const TaskState unpacked = unpack(future->getFilePath(), prefix);
        if (unpacked != TaskState::Succeeded)
            return unpacked;
    }
    if (format.id == engineId)
        makePresetsFolder();
    return TaskState::Succeeded;
}

void PluginInstallationTask::makePresetsFolder() const
{
    const PathLayout& layout = PathLayout::get();
    const fs::path presets = layout.presetsFolder;
    // The user's own, in its documents: made with its rights alone, and
    // one that is there keeps the mode its user gave it.
    if (presets != fs::path(layout.dataFolder) / "presets" / "user") {
        boost::system::error_code error;
        fs::create_directories(presets, error);
        if (error)
            logWarningLine(L"Could not create ", presets, L": ", fromUtf8(error.message()));
        return;
    }
    // The folder that every user saves presets in is root's where root's client runs.
    const ptr<CommandTask> made = commandClient->createFolder(presets.wstring(), Rights::WhereRunning);
    made->runToCompletion();
    if (made->getState() != TaskState::Succeeded)
        logWarning(made->getError().toString().c_str());
}

Rights PluginInstallationTask::rightsForUnpack() const
{
    // Every user's plug-ins load the engine: one that replaces another
    // account's (root's among them) is unpacked through the elevated client,
    // so that it is root's, which every account trusts, rather than this
    // account's, which the next account would replace again.
    if (format.id == engineId && belongsToAnotherAccount(targetPath()))
        return Rights::Elevated;
    // The engine and a bank are what every account loads: root's wherever
    // this run has root's client anyway.
    return format.id == engineId || format.id == bankId ? Rights::WhereRunning : Rights::AsNeeded;
}

TaskState PluginInstallationTask::unpack(const std::wstring& package, const std::wstring& prefix)
{
    // The new files take the place of the installed ones in one step: until
    // then, whatever fails leaves the installed version as it is.
    const ptr<CommandTask> unpacking = commandClient->unzip(package, prefix, targetPath(), rightsForUnpack());
    unpacking->runToCompletion();
    setError(unpacking->getError());
    if (unpacking->getState() != TaskState::Succeeded)
        return unpacking->getState();
    const auto removal = makePtr<PluginUninstallationTask>(commandClient, displayName, fileName, format, targetPath());
    removal->runToCompletion();
    if (removal->getState() != TaskState::Succeeded)
        return fail(removal->getError());
    return TaskState::Succeeded;
}

bool PluginInstallationTask::isTrustedCopyOf(const std::wstring& package, const std::wstring& prefix) const
{
    std::wstring whyNot;
    return !firstUntrustedEntryInTree(format.folder, targetPath(), whyNot)
        && holdsPackageFiles(package, prefix, targetPath());
}

} // namespace vld
