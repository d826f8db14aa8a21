#include "common/app/Updater.h"

#include "common/data/OfflinePayload.h"
#include "common/data/PayloadDeployTask.h"
#include "common/platform/AtomicFile.h"
#include "common/platform/FileTrust.h"
#include "common/platform/MessageLoop.h"
#include "common/platform/ProcessInfo.h"
#include "common/platform/RuntimeFolders.h"
#include "common/platform/SystemInfo.h"
#include "common/system/Log.h"
#include "common/system/Utf8.h"
#include "common/system/VersionInfo.h"
#include "common/ui/StyleKeys.h"
#include "common/ui/TextStyles.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"
#include "common/ui/UIWindow.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <array>
#include <vector>

namespace fs = boost::filesystem;

namespace vld {
namespace {

void warnFailed(const wchar_t* what, const boost::system::error_code& error)
{
    logWarningLine(what, fromUtf8(error.message()));
}

bool isPresent(const fs::path& path)
{
    boost::system::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

std::uint32_t versionOf(const FileHandle& file)
{
    const std::unique_ptr<std::istream> content = file.read();
    // Malformed files count as unversioned, as they do when read by path.
    try {
        return readVersionInfo(*content).version;
    } catch (const std::exception&) {
        return 0;
    }
}

// Another account may put a file stamped with any version at either spelling
// of the installed copy: only what root or this account put there counts,
// anything else as no copy at all.
std::uint32_t installedVersionAt(const fs::path& path)
{
    if (!isPresent(path))
        return 0;
    std::wstring whyNot;
    const FileHandle installed(openTrustedFile(path, currentAccount(), whyNot));
    if (!installed.isOpen()) {
        logWarningLine(L"Ignoring the version of ", path, L": ", whyNot);
        return 0;
    }
    return versionOf(installed);
}

// Whether the installed copy is trusted and holds the very bytes of the program:
// then there is nothing to put in place, and a copy of root's is not
// replaced at every start by a user's identical one.
bool holdsSameProgram(const fs::path& installed, const FileHandle& program)
{
    std::wstring whyNot;
    const FileHandle copy(openTrustedFile(installed, currentAccount(), whyNot));
    if (!copy.isOpen() || !program.isOpen())
        return false;
    const std::unique_ptr<std::istream> ours = program.read();
    const std::unique_ptr<std::istream> theirs = copy.read();
    std::array<char, 65536> a;
    std::array<char, 65536> b;
    while (*ours && *theirs) {
        ours->read(a.data(), a.size());
        theirs->read(b.data(), b.size());
        if (ours->gcount() != theirs->gcount() || !std::equal(a.begin(), a.begin() + ours->gcount(), b.begin()))
            return false;
    }
    return ours->eof() && theirs->eof();
}

// Only ever a file: a folder found under its name is none of ours to empty,
// and whatever else is there is left alone too.
void removeOldInstaller(const fs::path& path)
{
    boost::system::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (fs::is_directory(status) || fs::is_other(status)) {
        logWarningLine(L"Not removing ", path.wstring(), L" because it is not a file");
        return;
    }
    fs::remove(path, error);
    if (error)
        warnFailed(L"Could not remove the old installer: ", error);
}

} // namespace

Updater::Updater(bool quietRun, ptr<ErrorHandler> handler, ptr<TaskQueue> taskQueue, ptr<StartupInfo> info,
    ptr<ProcessMutex> instanceMutex, UpdaterServices servicesToUse)
    : quiet(quietRun)
    , errorHandler(std::move(handler))
    , queue(std::move(taskQueue))
    , startupInfo(std::move(info))
    , mutex(std::move(instanceMutex))
    , services(std::move(servicesToUse))
    , oldInstallerPath(fs::path(services.layout.dataFolder) / installerOldFileName)
{
    // Before anything else: whatever is at the program's path later on may
    // be another account's.
    runningImage = services.openRunningImage();

    if (isPresent(oldInstallerPath)) {
        logInfo(L"Found old installer, removing...");
        removeOldInstaller(oldInstallerPath);
    }

    progress = makePtr<UpdaterProgress>(services.clock);
    progress->setMargin(10);

    hasPayload = vld::hasPayload(services.layout);
    const ptr<Task> payloadTask = makePtr<PayloadDeployTask>(services.layout);
    queue->add(payloadTask);
    if (hasPayload) {
        logInfo(L"Has offline payload, skipping installer update...");
        payloadTask->finished.then(this, &Updater::onCheckDone);
    } else {
        const weakPtr<UpdaterProgress> weakProgress = progress;
        payloadTask->finished.then(sharedFromRaw(this), [weakProgress] {
            if (const ptr<UpdaterProgress> shown = weakProgress.lock())
                shown->setText(L"Checking for updates...");
        });
        startDownload();
    }

    if (!quiet) {
        timer.tick().then(this, &Updater::createWindow);
        timer.start(services.windowDelayMs, false);
    }
}

Updater::~Updater()
{
    // Too late to end a loop: a quit requested now would end the caller's next one.
    ended = true;
    destroyWindow();
}

void Updater::createWindow()
{
    if (ended || window || !services.makeWindow)
        return;
    const ptr<UIWindow> created = services.makeWindow();
    if (!created)
        return;
    ui = makePtr<UI>();
    const ptr<UIRoot>& root = ui->getRoot();
    root->setFixedSize(400, 65);
    root->setBackgroundColor(0xFFFFFFFF);
    root->setCornerRadius(2);
    // The face first: the text style that follows replaces it with the program's own.
    root->setStyle<styles::TextTypeFace>(L"Calibri");
    root->setStyles(hugeTextStyle());
    root->setStyle<styles::TextColor>(0xFF444444);
    root->setBorderColor(0xFFCCCCCC);
    root->addChild(progress);

    // A close by the user destroys the window (the window's own rule), which
    // ends the check with continueRun still false.
    window = created;
    window->destroyed.then(this, &Updater::quit);
    window->create(UIWindow::WindowType::layeredPopup, 0, nullptr, ui);
    window->setTitle(L"Vostrelind Installer");
    window->setIcon(L"winicons/win32.ico");
    window->centerOnMonitor();
    window->bringToFront();
}

void Updater::destroyWindow()
{
    if (!window)
        return;
    const ptr<UIWindow> closing = window;
    window.reset();
    if (closing->isCreated())
        closing->destroy();
    ui.reset();
}

void Updater::quit()
{
    if (ended)
        return;
    ended = true;
    timer.stop();
    logInfo(L"Shutting down");
    MessageLoop::quitAll();
}

void Updater::startDownload()
{
    const fs::path dataFolder = services.layout.dataFolder;
    // Another account's download or side file is never used: where one holds
    // a name, the download goes into this user's own folder. A name another
    // account holds must never make a start ask for rights.
    download = makePtr<DownloadTask>(URL(services.layout.webBaseUrl + installerServerPath),
        (dataFolder / installerUpdateFileName).wstring(), HttpHeaders {}, false, std::wstring(updaterUserAgent),
        dataFolder);
    download->finished.then(this, &Updater::onCheckDone);
    queue->add(download);
}

void Updater::onCheckDone()
{
    if (ended)
        return;
    timer.stop();

    const PathLayout& layout = services.layout;
    const fs::path installedPath = layout.installerExePath();
    const bool launchedFromDataFolder = holdsOpenFile(installedPath, runningImage);
    logInfo(launchedFromDataFolder ? L"Launched from vostreLind folder" : L"Not launched from vostreLind folder");
    logInfo(isProcessElevated() ? L"Has elevated privileges" : L"Does not have elevated privileges");

    const fs::path existingPath = isPresent(installedPath) || !isPresent(layout.legacyInstallerExePath())
        ? installedPath
        : layout.legacyInstallerExePath();
    const std::uint32_t thisVersion = versionOf(runningImage);
    const std::uint32_t existingVersion = installedVersionAt(existingPath);
    logInfoLine(L"This version:     ", thisVersion);
    logInfoLine(L"Existing version: ", existingVersion);

    bool relaunch = !launchedFromDataFolder;
    bool webUpdated = false;
    if (download && download->getState() == TaskState::Succeeded) {
        // Another account may have put its own program there: only what it
        // could not have written is read, and copied through the same descriptor.
        std::wstring whyNot;
        const FileHandle downloaded(openTrustedFile(download->getTargetPath(), currentAccount(), whyNot));
        if (!downloaded.isOpen()) {
            logWarningLine(L"Ignoring ", download->getTargetPath(), L" because ", whyNot);
        } else {
            const std::uint32_t webVersion = versionOf(downloaded);
            logInfoLine(L"Web version:      ", webVersion);
            if (webVersion > existingVersion && webVersion >= thisVersion) {
                logInfo(L"Updating installer from web version");
                installCopy(downloaded, existingPath);
                relaunch = true;
                webUpdated = true;
            } else {
                logInfo(L"Ignoring web version since it seems older");
            }
        }
    }
    // Offline media too leaves a newer trusted copy: the relaunch tells it to
    // work from the payload, which is in the cache by now.
    if (!launchedFromDataFolder && !webUpdated && thisVersion >= existingVersion) {
        if (existingPath == installedPath && holdsSameProgram(installedPath, runningImage)) {
            logInfo(L"The installed copy is this version already");
        } else {
            logInfo(L"Updating installer from this version");
            installCopy(runningImage, existingPath);
        }
    }

    if (!relaunch)
        continueRun = true;
    else if (quiet)
        continueRun = false;
    else
        continueRun = !this->relaunch();

    destroyWindow();
    quit();
}

void Updater::installCopy(const FileHandle& source, const fs::path& existing)
{
    const fs::path installedPath = services.layout.installerExePath();
    // The previous copy stays at its name until the new one replaces it, so
    // there is always a copy to start; "installer.old" gets a second name for it.
    logInfo(L"Moving old version aside...");
    // Only a convenience: where another account holds the name, the old
    // version is not kept, and nobody is asked for rights because of it.
    boost::system::error_code error;
    fs::remove(oldInstallerPath, error);
    // What another account could have written is no copy of this user's to keep.
    std::wstring whyNot;
    const bool present = isPresent(existing);
    const FileHandle kept(present ? openTrustedFile(existing, currentAccount(), whyNot) : -1);
    if (present && !kept.isOpen()) {
        logWarningLine(L"Not keeping ", existing, L" as the old version: ", whyNot);
    } else {
        fs::create_hard_link(existing, oldInstallerPath, error);
        // Another account may have put a link at "installer.old" meanwhile:
        // the copy replaces whatever stands there.
        if (error && kept.isOpen()) {
            const Result<> copied = copyFileAtomically(kept, oldInstallerPath, 0755);
            if (!copied)
                logWarningLine(L"Could not move the old version aside: ", copied.error().toString());
        } else if (error) {
            warnFailed(L"Could not move the old version aside: ", error);
        }
    }

    logInfo(L"Copying new version...");
    const Result<> copied = replaceInstalledCopy(source);
    if (!copied) {
        logWarningLine(L"Could not copy the new version, keeping the installed one: ", copied.error().toString());
        return;
    }
    // The other spelling was the installed copy: it has been moved aside now.
    if (existing != installedPath) {
        error.clear();
        fs::remove(existing, error);
        if (error)
            warnFailed(L"Could not remove the old version: ", error);
    }
}

Result<> Updater::replaceInstalledCopy(const FileHandle& source)
{
    const fs::path installedPath = services.layout.installerExePath();
    const Result<> replaced = services.replaceFile ? services.replaceFile(source, installedPath)
                                                   : copyFileAtomically(source, installedPath, 0755);
    // Whether another account holds the name is decided by the refused
    // rename itself, not by a look before it, which the name could outlive.
    if (replaced || !services.copyWithRights || !belongsToAnotherAccount(installedPath))
        return replaced;
    logInfoLine(L"Replacing ", installedPath, L": another user's entry stands where this one must write");
    return copyInstalledCopyAsRoot(source);
}

// Root copies a draft that this account wrote in its own download folder,
// which no other account can reach, and the copy root puts in place is root's.
Result<> Updater::copyInstalledCopyAsRoot(const FileHandle& source)
{
    const Result<fs::path> privateFolder = privateDownloadFolder();
    if (!privateFolder)
        return privateFolder.error();
    const fs::path draft = privateFolder.value() / fs::unique_path(".installer.new.%%%%%%%%");
    const Result<> written = copyFileAtomically(source, draft, 0755);
    if (!written)
        return written;
    const Result<> copied = services.copyWithRights(draft, services.layout.installerExePath());
    boost::system::error_code ignored;
    fs::remove(draft, ignored);
    return copied;
}

bool Updater::relaunch()
{
    const fs::path installedPath = services.layout.installerExePath();
    std::wstring whyNot;
    if (!isTrustedFile(installedPath, whyNot)) {
        logWarningLine(L"Not starting ", installedPath, L" because ", whyNot);
        return false;
    }
    logInfo(L"Relaunching new version...");
    // The started copy must become the first instance; keeping ownership
    // without a handle would make it wait for this process.
    if (mutex)
        mutex->closeHandle();
    std::vector<std::wstring> arguments = startupInfo ? startupInfo->arguments : std::vector<std::wstring> {};
    arguments.push_back(L"--skipUpdate");
    if (hasPayload)
        arguments.push_back(L"--offlineMode");
    const ptr<Process> started = services.launcher ? services.launcher(installedPath.wstring(), arguments, false)
                                                   : launchProcess(installedPath.wstring(), arguments, false);
    return started && started->getState() != 0;
}

bool runUpdater(bool quiet, ptr<ErrorHandler> errorHandler, ptr<StartupInfo> startupInfo, ptr<ProcessMutex> mutex,
    UpdaterServices services)
{
    const ptr<TaskQueue> queue = makePtr<TaskQueue>(false, 1000);
    queue->start();
    ptr<Updater> updater = makePtr<Updater>(
        quiet, std::move(errorHandler), queue, std::move(startupInfo), std::move(mutex), std::move(services));
    MessageLoop loop;
    loop.run();
    queue->requestStop();
    const bool continueRun = updater->getContinueRun();
    updater.reset();
    return continueRun;
}

} // namespace vld
