/*
 * Chooses the process's role from its arguments, runs the normal run between graphics set-up and
 * release, and after a full uninstall removes the installed executable, the log and an empty data
 * folder. selfRemovalRequested is the one piece of state shared between the uninstall and this
 * exit path; scheduleSelfRemoval does nothing while it is false.
 */
#include "common/app/ProcessEntry.h"

#include "common/app/CommandLine.h"
#include "common/channel/CommandClientArguments.h"
#include "common/platform/MessageLoop.h"
#include "common/system/Log.h"
#include "common/system/PathLayout.h"
#include "common/ui/GraphicsCaches.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace vld {

namespace fs = boost::filesystem;

std::atomic<bool> selfRemovalRequested { false };

namespace {

std::optional<fs::path> temporaryFolder()
{
    const char* tmpdir = std::getenv("TMPDIR");
    // TMPDIR is used only when it is an absolute path; when the chosen folder is not a directory
    // the executable stays in place.
    const fs::path folder = tmpdir && tmpdir[0] == '/' ? fs::path(tmpdir) : fs::path("/tmp");
    boost::system::error_code error;
    if (!fs::is_directory(folder, error))
        return std::nullopt;
    return folder;
}

std::uint64_t millisecondTicks()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

} // namespace

int runProcessEntry(std::vector<std::wstring> arguments, const ApplicationHost& host)
{
    // Checked before the role is chosen, so the command client logs at this level too.
    if (hasArgument(arguments, L"--logInfo"))
        logLevel = 2;
    const auto clientOption = std::find(arguments.begin(), arguments.end(), L"--commandClient");
    if (clientOption != arguments.end())
        return runCommandClientRole(std::vector<std::wstring>(clientOption, arguments.end()));

    initGraphics();
    // Appended after the given arguments, so findInstallId's last match prefers an id in the file
    // name over one on the command line.
    for (std::wstring& word : argumentsFromFileName())
        arguments.push_back(std::move(word));
    // runApplication catches every exception, so the clean-up below always runs.
    const int exitCode = runApplication(arguments, host);
    releaseGraphicsCaches();
    scheduleSelfRemoval();
    return exitCode;
}

void processMessages()
{
    MessageLoop loop;
    loop.run();
}

void quitApplication()
{
    logInfoLine(L"Shutting down");
    MessageLoop::quitAll();
}

void scheduleSelfRemoval()
{
    if (!selfRemovalRequested)
        return;
    const PathLayout& layout = PathLayout::get();
    if (const std::optional<fs::path> temporary = temporaryFolder()) {
        std::optional<fs::path> freeName;
        // Up to 100 tries; within one millisecond the same name repeats until the clock moves on.
        for (int attempt = 0; attempt < 100 && !freeName; ++attempt) {
            const fs::path candidate = *temporary / ("vld_" + std::to_string(millisecondTicks()));
            boost::system::error_code error;
            // A name that cannot be examined is taken as free.
            if (fs::symlink_status(candidate, error).type() == fs::file_not_found || error)
                freeName = candidate;
        }
        if (freeName) {
            boost::system::error_code error;
            // Errors from the rename and the remove are ignored; a failed rename leaves the
            // executable where it was.
            fs::rename(layout.installerExePath(), *freeName, error);
            // A running executable may go at once here: nothing waits for a restart.
            fs::remove(*freeName, error);
        }
    }
    // The log is closed and deleted first, so its file no longer keeps the data folder from being
    // empty.
    closeAndDeleteLog();
    boost::system::error_code error;
    // An error while checking leaves the folder in place.
    if (fs::is_empty(layout.dataFolder, error) && !error)
        fs::remove(layout.dataFolder, error);
}

} // namespace vld
