#pragma once
// The self-updater. The program always runs from one installed copy of
// itself in the data folder ("Vostrelind Installer.exe") and keeps that copy
// current: before anything else is shown, a first instance deploys the
// offline payload beside it, or downloads the current installer from the web
// service, puts the newest of the running program, the installed copy and
// the download in place as the installed copy, and starts that copy with its
// own arguments plus "--skipUpdate" (and "--offlineMode" beside a payload).
// An older program never replaces a newer trusted installed copy, offline
// media included: the payload is in the cache by then, so the newer copy
// works from it just as well.
//
// The running program is read, for its version and its copy, from its
// running image, opened once at the start: its path may lie in a folder
// where another account can put its own program at that name meanwhile.
// Whether it runs from the installed copy is whether that image is the very
// file at the installed copy's name.
//
// The installed copy is replaced atomically: the new copy is written under a
// temporary name in the data folder, flushed, made executable and renamed
// over the installed name, while the previous copy is kept as
// "installer.old" where that name is free for this user. A copy that cannot
// be written leaves the previous one in place. Where the rename is refused
// because another account's copy stands there, root puts the new copy in
// place, and the copy is root's from then on. A trusted installed copy that
// holds the very program that runs is left as it is. The download is read
// and copied only through one descriptor of it, and only when nobody but root
// or the current user could have written it: the data folder is open to every
// account. The installed copy is only started when nobody but root or the
// current user could have changed it.
//
// Main thread; the payload deployment and the download run on the updater's
// own queue.

#include "common/app/StartupInfo.h"
#include "common/app/UpdaterProgress.h"
#include "common/platform/FileHandle.h"
#include "common/platform/Process.h"
#include "common/platform/ProcessMutex.h"
#include "common/system/DownloadTask.h"
#include "common/system/ErrorHandler.h"
#include "common/system/PathLayout.h"
#include "common/system/Ptr.h"
#include "common/system/Result.h"
#include "common/system/TaskQueue.h"
#include "common/system/Timer.h"

#include <boost/filesystem/path.hpp>

#include <functional>

namespace vld {

class UI;
class UIWindow;

inline constexpr const wchar_t* updaterUserAgent = L"vLd Installer";
inline constexpr const wchar_t* installerServerPath = L"files/Vostrelind%20Installer.exe";
inline constexpr const wchar_t* installerUpdateFileName = L"installer.update";
inline constexpr const wchar_t* installerOldFileName = L"installer.old";

// What the updater works with, all replaceable so that it runs inside a test.
struct UpdaterServices {
    // The running executable's path, the data folder and the web base address.
    PathLayout layout = PathLayout::get();
    // Opens the running program's own file, once, when the updater starts.
    std::function<FileHandle()> openRunningImage = &FileHandle::ownExecutable;
    // Starts the installed copy; without one, launchProcess.
    ProcessLauncher launcher;
    // Makes the host of the progress window; no window without one, or when
    // it returns an empty handle (no display).
    std::function<ptr<UIWindow>()> makeWindow;
    int windowDelayMs = 1000;
    UpdaterProgress::Clock clock;
    // Replaces target by a copy of the open source file, atomically, as a
    // program; without one, copyFileAtomically with mode 0755.
    std::function<Result<>(const FileHandle& source, const boost::filesystem::path& target)> replaceFile;
    // Copies source to target with root's rights, through the command client,
    // so that the copy is root's: where the installed copy is another
    // account's, root's included, only root may replace it in the sticky data
    // folder, and a copy left to the user who started would change hands again
    // at the next user's start. Without one, such a copy is not replaced.
    std::function<Result<>(const boost::filesystem::path& source, const boost::filesystem::path& target)>
        copyWithRights;
};

class Updater : public SharedFromRaw {
public:
    Updater(bool quiet, ptr<ErrorHandler> errorHandler, ptr<TaskQueue> queue, ptr<StartupInfo> startupInfo,
        ptr<ProcessMutex> mutex, UpdaterServices services = {});
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;
    ~Updater();

    // The decision, once the last task of the check has finished.
    void onCheckDone();
    // Builds and shows the progress window.
    void createWindow();

    // True when this process may go on with its normal start.
    bool getContinueRun() const { return continueRun; }
    const ptr<UIWindow>& getWindow() const { return window; }
    const ptr<UpdaterProgress>& getProgress() const { return progress; }

private:
    // Starts the download of the current installer.
    void startDownload();
    // Puts source in place as the installed copy, keeping existing as "installer.old".
    void installCopy(const FileHandle& source, const boost::filesystem::path& existing);
    // Replaces the installed copy by source; by root's copy where another account holds it.
    Result<> replaceInstalledCopy(const FileHandle& source);
    // Root's copy of source in place of the installed copy.
    Result<> copyInstalledCopyAsRoot(const FileHandle& source);
    // Starts the installed copy; false when no process could be started.
    bool relaunch();
    void destroyWindow();
    // Ends runUpdater's loop.
    void quit();

    bool quiet;
    ptr<ErrorHandler> errorHandler;
    ptr<TaskQueue> queue;
    ptr<StartupInfo> startupInfo;
    ptr<ProcessMutex> mutex;
    ptr<UI> ui;
    ptr<UIWindow> window;
    ptr<UpdaterProgress> progress;
    ptr<DownloadTask> download;
    FileHandle runningImage;
    bool hasPayload = false;
    bool continueRun = false;
    bool ended = false;
    Timer timer;
    UpdaterServices services;
    boost::filesystem::path oldInstallerPath;
};

// Runs the check in a message loop of its own. True when the normal start of
// this process may continue; false ends the run with exit code 2.
bool runUpdater(bool quiet, ptr<ErrorHandler> errorHandler, ptr<StartupInfo> startupInfo, ptr<ProcessMutex> mutex,
    UpdaterServices services = {});

} // namespace vld
