/*
 * Starts child programs with posix_spawn and tracks them as Process objects. start opens the
 * executable as a trusted file before anything runs; a direct start then executes that open file
 * through /proc/self/fd, while an elevated start hands the path to pkexec. getState reaps the
 * child without blocking, and settle turns pkexec's refusal codes into a declined state. The
 * destructor hands a child that is still running to a detached thread that reaps it. Launches go
 * through a replaceable ProcessLauncher guarded by its own mutex.
 */
#include "linux/platform/PosixProcess.h"

#include "common/platform/FileHandle.h"
#include "common/platform/FileTrust.h"
#include "common/platform/SystemErrorText.h"
#include "common/platform/SystemInfo.h"
#include "common/system/CommandLineQuoting.h"
#include "common/system/Log.h"
#include "common/system/Utf8.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace vld {

namespace {

// pkexec's own exit codes: the user dismissed the prompt, or was not authorised.
constexpr int pkexecDismissed = 126;
constexpr int pkexecNotAuthorised = 127;

std::mutex launcherMutex;
ProcessLauncher currentLauncher;
std::function<void(const std::wstring&)> programCheckedHook;

ptr<Process> startProcess(
    const std::wstring& executablePath, const std::vector<std::wstring>& arguments, PosixProcess::Route route)
{
    auto process = makePtr<PosixProcess>();
    process->start(executablePath, arguments, route);
    return process;
}

} // namespace

PosixProcess::~PosixProcess()
{
    // A child that was never started, or was already reaped, leaves nothing to wait for.
    if (pid == 0 || exited)
        return;
    // A child that has already ended is reaped here without blocking.
    if (::waitpid(pid, nullptr, WNOHANG) == pid)
        return;
    // Nobody is left to look at the child, yet it must not stay a zombie when it ends.
    std::thread([child = pid] {
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) { }
    }).detach();
}

void PosixProcess::start(const std::wstring& executablePath, const std::vector<std::wstring>& arguments, Route how)
{
    std::lock_guard lock(mutex);
    route = how;
    logInfoLine(L"Launching process: ", executablePath, L" ", joinCommandLineArguments(arguments));

    std::wstring whyNot;
    // program is held open across the spawn, as a direct start reaches the checked file through
    // its descriptor number.
    const FileHandle program(openTrustedFile(executablePath, currentAccount(), whyNot));
    if (!program.isOpen()) {
        fail(L"Refusing to start '" + executablePath + L"': " + whyNot);
        return;
    }
    if (programCheckedHook)
        programCheckedHook(executablePath);

    std::vector<std::string> words;
    // With pkexec first, the program's path becomes pkexec's first argument.
    if (route == Route::Pkexec)
        words.emplace_back("pkexec");
    words.push_back(toUtf8(executablePath));
    for (const std::wstring& argument : arguments)
        words.push_back(toUtf8(argument));
    // The exec opens the checked file through the descriptor before it closes
    // it; only a compiled program runs so, as an interpreter could not reopen a script.
    const std::string checkedProgram = "/proc/self/fd/" + std::to_string(program.nativeHandle());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // The child starts with no blocked signals and default handlers, whatever this thread has.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    // These flags are what make the spawn apply the two signal sets above.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t child = 0;
    // posix_spawnp looks pkexec up in PATH; a direct start runs the descriptor path, while argv[0]
    // still carries the program's own path.
    const int result = route == Route::Pkexec
        ? posix_spawnp(&child, argv[0], nullptr, &attributes, argv.data(), environ)
        : posix_spawn(&child, checkedProgram.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error number instead of setting errno; pid stays 0, so getState then
    // reports 0.
    if (result != 0) {
        fail(route == Route::Pkexec ? L"Cannot start pkexec: " + systemErrorText(result) : systemErrorText(result));
        return;
    }
    pid = child;
}

int PosixProcess::getState()
{
    std::lock_guard lock(mutex);
    // The states are 0 for not running (never started, failed or declined), 1 for running and 2
    // for ended.
    if (pid == 0)
        return 0;
    if (exited)
        return 2;
    int status = 0;
    const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
    if (reaped == 0)
        return 1;
    if (reaped == pid)
        settle(status);
    else
        exited = true; // the query failed: the child is gone for us
    // settle sets pid to 0 for a declined pkexec, so that case reads as 0, not as ended.
    return pid == 0 ? 0 : 2;
}

std::wstring PosixProcess::getError()
{
    std::lock_guard lock(mutex);
    return error;
}

int PosixProcess::getProcessId()
{
    std::lock_guard lock(mutex);
    return static_cast<int>(pid);
}

bool PosixProcess::wasDeclined()
{
    std::lock_guard lock(mutex);
    return declined;
}

void PosixProcess::fail(std::wstring text)
{
    error = std::move(text);
    logWarning(error.c_str());
}

void PosixProcess::settle(int status)
{
    exited = true;
    // A program that itself ends with 126 or 127 reads as a declined elevation too; ours never does.
    if (route != Route::Pkexec || !WIFEXITED(status))
        return;
    const int code = WEXITSTATUS(status);
    if (code != pkexecDismissed && code != pkexecNotAuthorised)
        return;
    // Clearing pid makes getState and getProcessId report no process after a refusal.
    pid = 0;
    declined = true;
    fail(code == pkexecDismissed ? L"The request for administrator rights was dismissed."
                                 : L"Administrator rights were not granted.");
}

ptr<Process> launchProcess(
    const std::wstring& executablePath, const std::vector<std::wstring>& arguments, bool elevated)
{
    ProcessLauncher launcher;
    {
        std::lock_guard lock(launcherMutex);
        // The launcher is copied under the lock and called outside it, so a slow start does not
        // hold setProcessLauncher back.
        launcher = currentLauncher ? currentLauncher : systemProcessLauncher();
    }
    return launcher(executablePath, arguments, elevated);
}

ProcessLauncher systemProcessLauncher()
{
    return [](const std::wstring& executablePath, const std::vector<std::wstring>& arguments, bool elevated) {
        // An already elevated process runs the program directly; only a request for elevation from
        // an unelevated process goes through pkexec.
        const bool prompt = elevated && !isProcessElevated();
        return startProcess(
            executablePath, arguments, prompt ? PosixProcess::Route::Pkexec : PosixProcess::Route::Direct);
    };
}

ProcessLauncher plainProcessLauncher()
{
    // The elevation request is ignored, so each start is direct.
    return [](const std::wstring& executablePath, const std::vector<std::wstring>& arguments, bool) {
        return startProcess(executablePath, arguments, PosixProcess::Route::Direct);
    };
}

void setProgramCheckedHook(std::function<void(const std::wstring& executablePath)> hook)
{
    programCheckedHook = std::move(hook);
}

void setProcessLauncher(ProcessLauncher launcher)
{
    std::lock_guard lock(launcherMutex);
    currentLauncher = std::move(launcher);
}

} // namespace vld
