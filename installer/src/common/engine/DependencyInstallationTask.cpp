/*
 * Installs one shared dependency package into the data folder's "dependencies" folder and records
 * the installed package in a marker beside it. doRun waits for PackageTask's fetch, then either
 * keeps a copy that root owns and whose marker names this package, or checks the new archive,
 * makes "dependencies" shared through the command client, unpacks there through the client and
 * writes the marker. checkMissingFiles, needsRights and doRun share the trust checks through
 * untrustedEntry and markedPackage.
 */
#include "common/engine/DependencyInstallationTask.h"

#include "common/channel/CommandTask.h"
#include "common/engine/PackageCheck.h"
#include "common/platform/AtomicFile.h"
#include "common/platform/FileTrust.h"
#include "common/platform/RuntimeFolders.h"
#include "common/system/Log.h"
#include "common/system/NumberFormatter.h"
#include "common/system/PathLayout.h"
#include "common/system/Utf8.h"

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

namespace vld {

namespace {

// symlink_status does not follow links, so a dangling link still counts as something there; any
// error counts as nothing.
bool somethingExistsAt(const fs::path& path)
{
    boost::system::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    return !error && fs::exists(status);
}

} // namespace

DependencyInstallationTask::DependencyInstallationTask(
    ptr<CommandClient> commandClient, ptr<DataLoader> dataLoader, std::wstring id, std::wstring package)
    : PackageTask(std::move(dataLoader), std::move(package), true)
    , id(std::move(id))
    , commandClient(std::move(commandClient))
{
}

// For id "x" this is "<data folder>/dependencies/x"; markerPath gives "<data
// folder>/dependencies/x.installed" beside it.
std::wstring DependencyInstallationTask::dependencyFolder() const
{
    return (fs::path(PathLayout::get().dataFolder) / "dependencies" / id).wstring();
}

std::wstring DependencyInstallationTask::markerPath() const
{
    return (fs::path(PathLayout::get().dataFolder) / "dependencies" / (id + L".installed")).wstring();
}

std::wstring DependencyInstallationTask::getDescription() const
{
    const ptr<FileFuture> fetch = fetchedPackage();
    // Before the first step there is no fetch, so the text already reads as installing.
    if (fetch && fetch->getState() != TaskState::Succeeded)
        return L"Downloading additional files (" + NumberFormatter().format(fetch->getProgress() * 100.0f) + L"%)";
    return L"Installing additional files...";
}

std::wstring DependencyInstallationTask::checkMissingFiles() const
{
    const fs::path dataFolder = PathLayout::get().dataFolder;
    std::wstring whyNot;
    // Empty only when neither call finds an untrusted entry in the tree or the marker.
    if (!firstUntrustedEntryInTree(dataFolder, dependencyFolder(), whyNot)
        && !firstUntrustedEntry(dataFolder, markerPath(), whyNot))
        return {};
    return L"Some additional files (" + id + L") are missing.";
}

bool DependencyInstallationTask::needsRights() const
{
    // False until the package has arrived, and false where the copy in place can be kept.
    return arrivedPackage() && !keepsInstalledCopy();
}

bool DependencyInstallationTask::keepsInstalledCopy() const
{
    const std::wstring folder = dependencyFolder();
    std::wstring whyNot;
    // Owner 0 is root, for "dependencies", the folder and the marker alike; a marker that cannot
    // be read gives no value, which never equals package.
    return ownerOf(fs::path(folder).parent_path()) == 0u && ownerOf(folder) == 0u && ownerOf(markerPath()) == 0u
        && !untrustedEntry(whyNot) && markedPackage(whyNot) == package;
}

TaskState DependencyInstallationTask::doRun()
{
    const TaskState fetched = fetchPackage(L"Could not load additional files (" + id + L").");
    if (fetched != TaskState::Succeeded)
        return fetched;
    if (keepsInstalledCopy())
        return TaskState::Succeeded;

    const std::wstring folder = dependencyFolder();
    const std::wstring marker = markerPath();
    // With nothing in place there is nothing to lose; otherwise the whole archive (empty prefix)
    // is read through first, so a damaged download leaves the old copy standing. A marker naming
    // another package is not logged.
    if (somethingExistsAt(folder) || somethingExistsAt(marker)) {
        std::wstring whyNot;
        if (const std::optional<fs::path> untrusted = untrustedEntry(whyNot))
            logWarningLine(L"Installing ", id, L" afresh: ", *untrusted, L": ", whyNot);
        else if (!markedPackage(whyNot))
            logWarningLine(L"Could not load \"", marker, L"\".\n", whyNot);
        // A damaged package must not cost the user the copy that works.
        if (const Result<> checked = checkPackage(fetchedPackage()->getFilePath(), L""); !checked)
            return fail(Error(L"Could not install additional files (" + id + L").").withCause(checked.error()));
    }

    // Every account loads it: root's alone, and so is "dependencies", which
    // is given back first where another account took it, as that account
    // could move anything there.
    const Result<> shared
        = runCommand(commandClient->createFolder(fs::path(folder).parent_path().wstring(), Rights::Shared));
    if (!shared)
        return fail(Error(L"Could not install additional files (" + id + L").").withCause(shared.error()));

    // The new copy takes the place of the old one in one step.
    const ptr<CommandTask> unpacking
        = commandClient->unzip(fetchedPackage()->getFilePath(), L"", folder, Rights::Shared);
    // Blocks until the unzip ends; its error is recorded and logged, but the unzip's own state is
    // what the task returns.
    unpacking->runToCompletion();
    if (!unpacking->getError().isEmpty()) {
        setError(Error(L"Could not install additional files (" + id + L").").withCause(unpacking->getError()));
        logWarning(getError().toString().c_str());
    }
    // Written only after a successful unpack. When root's client unzipped for an account other
    // than root, the marker must be root's too and goes through the client.
    if (unpacking->getState() == TaskState::Succeeded)
        writeMarker(unpacking->wasDoneByRoot() && currentAccount() != 0);
    return unpacking->getState();
}

std::optional<fs::path> DependencyInstallationTask::untrustedEntry(std::wstring& whyNot) const
{
    const fs::path dataFolder = PathLayout::get().dataFolder;
    std::optional<fs::path> untrusted;
    // Each part is checked only where it exists, so a dependency never installed has no untrusted
    // entry.
    if (somethingExistsAt(dependencyFolder()))
        untrusted = firstUntrustedEntryInTree(dataFolder, dependencyFolder(), whyNot);
    if (!untrusted && somethingExistsAt(markerPath()))
        untrusted = firstUntrustedEntry(dataFolder, markerPath(), whyNot);
    return untrusted;
}

std::optional<std::wstring> DependencyInstallationTask::markedPackage(std::wstring& whyNot) const
{
    const std::optional<TrustedContent> content = readTrustedFile(markerPath(), currentAccount(), whyNot);
    if (!content)
        return std::nullopt;
    return fromUtf8(content->bytes);
}

void DependencyInstallationTask::writeMarker(bool throughClient) const
{
    // Written with the access rule applied: the folder's inherited defaults
    // would leave the record writable by every user.
    const std::wstring marker = markerPath();
    const Result<> written = throughClient ? copyMarkerAsRoot(marker) : writeFileAtomically(marker, toUtf8(package));
    // A failed save is only logged; the task's result stays, but keepsInstalledCopy then fails and
    // a later run unpacks again.
    if (!written)
        logWarningLine(L"Could not save \"", marker, L"\".\n", written.error().toString());
}

// Root's marker beside root's copy: the client copies a draft this account
// wrote in its private folder, which no other account can reach, unlike the
// shared cache, where another account could swap the draft before the copy.
Result<> DependencyInstallationTask::copyMarkerAsRoot(const std::wstring& marker) const
{
    const Result<fs::path> privateFolder = privateRuntimeFolder();
    if (!privateFolder)
        return privateFolder.error();
    // unique_path replaces each % with a random hexadecimal digit: marker "x.installed" gets a
    // draft such as ".x.installed.3f09a1c2".
    const fs::path draft
        = privateFolder.value() / fs::unique_path("." + fs::path(marker).filename().string() + ".%%%%%%%%");
    const Result<> written = writeFileAtomically(draft, toUtf8(package));
    if (!written)
        return written;
    const Result<> copied = runCommand(commandClient->copy(draft.wstring(), marker, Rights::Shared));
    // Removed whether or not the copy worked; a failed removal does not change the result.
    boost::system::error_code ignored;
    fs::remove(draft, ignored);
    return copied;
}

} // namespace vld
