/*
 * Runs one format's install step. doRun waits on the shared package fetch and fails if the
 * download did not succeed. It then either keeps root's copy of shared content that already
 * matches the package, or picks rights, checks the package, unzips it through the command client
 * and runs an uninstallation of what else is installed. The engine ends by making the presets
 * folder. needsRights predicts from the same checks whether root's client will be needed, and
 * refusal stops the task through refusedFolder before the run. Every step works on targetPath,
 * derived from the format row.
 */
#include "common/engine/PluginInstallationTask.h"

#include "common/channel/CommandTask.h"
#include "common/engine/PackageCheck.h"
#include "common/engine/PlaceRights.h"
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
    std::wstring displayName, std::wstring fileName, std::wstring package, FormatSetting format)
    : PackageTask(std::move(dataLoader), std::move(package), true)
    , displayName(std::move(displayName))
    , fileName(std::move(fileName))
    , format(std::move(format))
    , commandClient(std::move(commandClient))
{
}

std::wstring PluginInstallationTask::getDescription() const
{
    // Banks get their own wording; every other format, the engine included, gets the plain one.
    if (format.id == bankId)
        return L"Installing Content Bank \"" + displayName + L"\"...";
    return L"Installing " + displayName + L"...";
}

std::wstring PluginInstallationTask::checkMissingFiles() const
{
    // An empty string means nothing is missing; the check only asks whether an entry exists at the
    // target, not what it holds.
    if (somethingExistsAt(targetPath()))
        return {};
    return displayName + L" is missing " + format.displayName + L" files.";
}

bool PluginInstallationTask::needsRights() const
{
    // A plug-in folder needs root when its place is root's or when removing the other installed
    // items of the format would need it.
    if (!format.isSharedContent())
        return placeRightsFor(targetPath()) == PlaceRights::Root
            || PluginUninstallationTask(commandClient, displayName, fileName, format, targetPath()).needsRights();
    // A step whose package did not come, or came from the cache alone, fails without writing anything.
    const ptr<FileFuture> future = arrivedPackage();
    if (!future || future->getDownloadTaskState() != TaskState::Succeeded)
        return false;
    // Shared content needs rights unless root's copy is kept. The engine also needs them while the
    // default presets folder is not yet root's directory.
    return !keepsInstalledCopy(future->getFilePath()) || (format.id == engineId && !presetsFolderIsRoots());
}

std::optional<Error> PluginInstallationTask::refusal() const
{
    return refusedFolder(format);
}

std::wstring PluginInstallationTask::targetPath() const
{
    return (fs::path(format.folder) / (fileName + L"." + format.extension)).wstring();
}

TaskState PluginInstallationTask::doRun()
{
    // Any state other than Succeeded, including a fetch still in progress, is handed back
    // unchanged.
    const TaskState fetched = fetchPackage(L"Could not install " + displayName + L".");
    if (fetched != TaskState::Succeeded)
        return fetched;
    const ptr<FileFuture> future = fetchedPackage();
    if (future->getDownloadTaskState() != TaskState::Succeeded)
        return fail(Error(L"Could not fetch " + displayName + L".").withCause(future->getDownloadTaskError()));

    // The package entries for this format; for example, fileName "Foo" and packageName "vst3" give
    // "Foo.vst3".
    const std::wstring prefix = fileName + L"." + format.packageName;
    // Only shared content may be kept as is; a plug-in folder is always unpacked again.
    if (format.isSharedContent() && keepsInstalledCopy(future->getFilePath()))
        logInfoLine(L"Keeping ", targetPath(), L": it holds the package's files already");
    else {
        const std::optional<Rights> rights = rightsForUnpack();
        // No rights means no command may write the target, so the step fails before anything is
        // checked or written.
        if (!rights)
            return fail(Error(L"Could not install " + displayName + L".").withCause(nobodyMayWrite(targetPath())));
        // A damaged package must not cost the user the version that is
        // installed; a current engine was compared with the whole entry.
        const Result<> checked = checkPackage(future->getFilePath(), prefix);
        if (!checked)
            return fail(Error(L"Could not install " + displayName + L".").withCause(checked.error()));
        const TaskState unpacked = unpack(future->getFilePath(), prefix, *rights);
        if (unpacked != TaskState::Succeeded)
            return unpacked;
    }
    // Runs whether the engine was unpacked or kept, so a kept engine still gets its presets
    // folder.
    if (format.id == engineId)
        makePresetsFolder();
    return TaskState::Succeeded;
}

bool PluginInstallationTask::presetsFolderIsRoots() const
{
    const PathLayout& layout = PathLayout::get();
    const fs::path presets = layout.presetsFolder;
    // Presets outside the default data-folder location are the user's own, so nothing from root is
    // needed.
    if (presets != fs::path(layout.dataFolder) / "presets" / "user")
        return true;
    boost::system::error_code error;
    // Must be a real directory, not a link, owned by uid 0; an error from symlink_status yields a
    // non-directory type and so false.
    return fs::symlink_status(presets, error).type() == fs::directory_file && ownerOf(presets) == 0u;
}

void PluginInstallationTask::makePresetsFolder() const
{
    const PathLayout& layout = PathLayout::get();
    const fs::path presets = layout.presetsFolder;
    // The user's own, in its documents: made with its rights alone, and
    // one that is there keeps the mode its user gave it.
    if (presets != fs::path(layout.dataFolder) / "presets" / "user") {
        boost::system::error_code error;
        // Failure is only logged; the install step still succeeds.
        fs::create_directories(presets, error);
        if (error)
            logWarningLine(L"Could not create ", presets, L": ", fromUtf8(error.message()));
        return;
    }
    if (presetsFolderIsRoots())
        return;
    // The folder that every user saves presets in is root's alone.
    const ptr<CommandTask> made = commandClient->createFolder(presets.wstring(), Rights::Shared);
    // Runs synchronously inside this step; a failure is logged as a warning and does not fail the
    // install.
    made->runToCompletion();
    if (made->getState() != TaskState::Succeeded)
        logWarning(made->getError().toString().c_str());
}

std::optional<Rights> PluginInstallationTask::rightsForUnpack() const
{
    // The engine and a bank are what every account loads: root's alone.
    if (format.isSharedContent())
        return Rights::Shared;
    // Delegates to the place's rights; an empty result makes doRun fail with nobodyMayWrite.
    return commandRightsFor(targetPath(), Rights::Shared);
}

TaskState PluginInstallationTask::unpack(const std::wstring& package, const std::wstring& prefix, Rights rights)
{
    // The new files take the place of the installed ones in one step: until
    // then, whatever fails leaves the installed version as it is.
    const ptr<CommandTask> unpacking = commandClient->unzip(package, prefix, targetPath(), rights);
    unpacking->runToCompletion();
    // The unzip's error is copied onto this task before its state is checked, so a failed unzip
    // returns with that error already set.
    setError(unpacking->getError());
    if (unpacking->getState() != TaskState::Succeeded)
        return unpacking->getState();
    // Runs after the new files are in place; if it fails, the task fails even though the unpack
    // succeeded.
    const auto removal = makePtr<PluginUninstallationTask>(commandClient, displayName, fileName, format, targetPath());
    removal->runToCompletion();
    if (removal->getState() != TaskState::Succeeded)
        return fail(removal->getError());
    return TaskState::Succeeded;
}

bool PluginInstallationTask::keepsInstalledCopy(const std::wstring& package) const
{
    std::wstring whyNot;
    // All three must hold: owned by uid 0, no untrusted entry in the tree, and exactly the
    // package's files. The cheap ownership test comes first, and the reason in whyNot is not used.
    return ownerOf(targetPath()) == 0u && !firstUntrustedEntryInTree(format.folder, targetPath(), whyNot)
        && holdsPackageFiles(package, fileName + L"." + format.packageName, targetPath());
}

} // namespace vld
