/*
 * Tests launchProcess and PosixProcess against a helper program. States run from 1 while the child
 * lives to 2 after it exits, and 0 marks a start that failed. Other checks cover the launch line
 * and warnings in the log, the refusal of a program that others may write, and the pkexec route
 * through a fake pkexec that FakePkexec puts on PATH. Where a test must see the child still
 * running, the helper gets a fifo path and the test opens its write end to let the child go.
 * waitUntilEnded waits without reaping, which leaves the reaping to getState.
 */
#include "linux/platform/PosixProcess.h"

#include "common/system/Log.h"
#include "common/system/Utf8.h"

#include "HelperProcess.h"
#include "support/TemporaryRoot.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// Every log line written while it lives.
class LogCapture {
public:
    // Connects under this object's own token, and the destructor disconnects with that same token,
    // so capture stops when the object dies.
    LogCapture()
    {
        logEvent().connect(
            tokens.getEventToken(), [this](int level, const wchar_t* text) { lines.emplace_back(level, text); });
    }
    ~LogCapture() { logEvent().disconnect(tokens.getEventToken()); }

    bool has(int level, const std::wstring& text) const
    {
        // Level and whole text must match exactly; a line that only contains the text does not
        // count.
        return std::find(lines.begin(), lines.end(), std::make_pair(level, text)) != lines.end();
    }

private:
    EventTokenProvider tokens;
    std::vector<std::pair<int, std::wstring>> lines;
};

// The level numbers the log callback passes for info and warning lines.
constexpr int infoLevel = 2;
constexpr int warningLevel = 1;

std::wstring exitHelper()
{
    return fromUtf8(helperPath("process_exit_helper"));
}

// Blocks until the child has ended, leaving it for getState to reap; its
// exit code, or -1 when a signal ended it.
int waitUntilEnded(Process& process)
{
    siginfo_t info {};
    // WNOWAIT leaves the child unreaped, so getState can still see the exit and reap it; the loop
    // retries only a waitid that a signal interrupted.
    while (
        ::waitid(P_PID, static_cast<id_t>(process.getProcessId()), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) { }
    // si_status holds the exit code only when si_code is CLD_EXITED; a signal death gives -1.
    return info.si_code == CLD_EXITED ? info.si_status : -1;
}

// A folder on PATH with a pkexec of our own making, for the time of a test.
class FakePkexec {
public:
    explicit FakePkexec(const std::string& script)
    {
        const fs::path folder = makeScratchFolder("pkexec");
        // An empty script writes no pkexec, and PATH is then set to this empty folder alone, so no
        // pkexec can be found at all.
        if (!script.empty()) {
            std::ofstream(folder / "pkexec") << "#!/bin/sh\n" << script << "\n";
            fs::permissions(folder / "pkexec", fs::owner_all | fs::group_read | fs::group_exe);
        }
        previous = std::getenv("PATH");
        // Otherwise the folder goes first on PATH, so its pkexec shadows any other.
        const std::string path = script.empty() ? folder.string() : folder.string() + ":" + previous;
        setenv("PATH", path.c_str(), 1);
    }
    ~FakePkexec() { setenv("PATH", previous.c_str(), 1); }

private:
    std::string previous;
};

TEST(LaunchProcess, FollowsAChildFromRunningToExited)
{
    const fs::path fifo = makeScratchFolder("launch") / "release";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    LogCapture log;

    const ptr<Process> process = launchProcess(exitHelper(), { L"3", fifo.wstring() }, false);
    EXPECT_TRUE(log.has(infoLevel, L"Launching process: " + exitHelper() + L" 3 " + fifo.wstring()));
    // The fifo has no writer yet, so the child must still count as running (1).
    ASSERT_EQ(process->getState(), 1) << toUtf8(process->getError());
    EXPECT_TRUE(process->getError().empty());
    const int processId = process->getProcessId();
    EXPECT_GT(processId, 0);

    ::close(::open(fifo.c_str(), O_WRONLY));
    waitUntilEnded(*process);
    // Asked twice: after the first query has reaped the child, the second must still report 2.
    EXPECT_EQ(process->getState(), 2);
    EXPECT_EQ(process->getState(), 2);
    // Already reaped by the state query: no zombie is left.
    EXPECT_EQ(::waitpid(processId, nullptr, WNOHANG), -1);
}

TEST(LaunchProcess, LogsArgumentsInTheirQuotedForm)
{
    LogCapture log;
    const ptr<Process> process = launchProcess(exitHelper(), { L"0", L"a b" }, false);
    // An argument containing a space is logged in double quotes, while plain ones are not.
    EXPECT_TRUE(log.has(infoLevel, L"Launching process: " + exitHelper() + L" 0 \"a b\""));
}

TEST(LaunchProcess, ElevatedStartsAreNeverPromptedInTests)
{
    // A pkexec that would decline is on PATH, but the test launcher never asks it.
    FakePkexec pkexec("exit 126");
    // The last argument asks for an elevated start; a state other than 0 shows that the declining
    // pkexec was never run.
    const ptr<Process> process = launchProcess(exitHelper(), { L"0" }, true);
    ASSERT_NE(process->getState(), 0) << toUtf8(process->getError());
    waitUntilEnded(*process);
    EXPECT_EQ(process->getState(), 2);
}

TEST(LaunchProcess, MissingProgramIsAFailedStart)
{
    LogCapture log;
    const std::wstring missing = makeScratchFolder("launch").wstring() + L"/missing";
    const ptr<Process> process = launchProcess(missing, {}, false);
    // Even with no arguments, the log line ends with the separating space.
    EXPECT_TRUE(log.has(infoLevel, L"Launching process: " + missing + L" "));
    EXPECT_EQ(process->getState(), 0);
    EXPECT_EQ(process->getProcessId(), 0);
    EXPECT_FALSE(process->getError().empty());
    EXPECT_TRUE(log.has(warningLevel, process->getError()));
}

TEST(LaunchProcess, ProgramWritableByOthersIsRefused)
{
    const fs::path copy = makeScratchFolder("launch") / "writable";
    fs::copy_file(helperPath("process_exit_helper"), copy);
    // all_all makes the copy writable by everyone, which must lead to refusal with state 0 and no
    // start.
    fs::permissions(copy, fs::all_all);
    LogCapture log;

    const ptr<Process> process = launchProcess(copy.wstring(), { L"0" }, false);
    EXPECT_EQ(process->getState(), 0);
    EXPECT_EQ(process->getError(), L"Refusing to start '" + copy.wstring() + L"': it is writable by other users");
    EXPECT_TRUE(log.has(warningLevel, process->getError()));
}

TEST(LaunchProcess, RunsTheCheckedProgramWhenAnotherIsRenamedOverItBeforeTheStart)
{
    const fs::path folder = makeScratchFolder("launch");
    const fs::path program = folder / "program";
    fs::copy_file(helperPath("process_exit_helper"), program);
    const fs::path impostor = folder / "impostor";
    std::ofstream(impostor.string()) << "#!/bin/sh\nexit 9\n";
    fs::permissions(impostor, fs::owner_all | fs::group_read | fs::group_exe | fs::others_read | fs::others_exe);
    // The hook runs once the program has passed its checks and renames an impostor over the same
    // path; exit code 3 instead of the impostor's 9 shows the checked file itself was run.
    setProgramCheckedHook([&](const std::wstring&) { fs::rename(impostor, program); });

    const ptr<Process> process = launchProcess(program.wstring(), { L"3" }, false);
    setProgramCheckedHook({});

    ASSERT_NE(process->getState(), 0) << toUtf8(process->getError());
    // rename moved the impostor onto program, so its old name is gone, showing the hook really
    // ran.
    EXPECT_FALSE(fs::exists(impostor));
    EXPECT_EQ(waitUntilEnded(*process), 3);
    EXPECT_EQ(process->getState(), 2);
}

struct ElevationCase {
    const char* name;
    std::string pkexecScript; // empty: no pkexec on PATH at all
    std::wstring error;
    // Whether someone was asked and said no, rather than never asked.
    bool declined;
};

class ElevatedStart : public testing::TestWithParam<ElevationCase> { };

TEST_P(ElevatedStart, DeclinedElevationIsAFailedStart)
{
    FakePkexec pkexec(GetParam().pkexecScript);
    LogCapture log;
    PosixProcess process;
    // Route::Pkexec forces the pkexec route on a PosixProcess directly; a pkexec that started gets
    // a process id and is waited for before the state is read.
    process.start(exitHelper(), { L"0" }, PosixProcess::Route::Pkexec);
    if (process.getProcessId() != 0)
        waitUntilEnded(process);

    EXPECT_EQ(process.getState(), 0);
    EXPECT_EQ(process.getProcessId(), 0);
    EXPECT_EQ(process.getError(), GetParam().error);
    EXPECT_EQ(process.wasDeclined(), GetParam().declined);
    EXPECT_TRUE(log.has(warningLevel, GetParam().error));
}

INSTANTIATE_TEST_SUITE_P(Table, ElevatedStart,
    testing::Values(
        ElevationCase { "dismissed", "exit 126", L"The request for administrator rights was dismissed.", true },
        ElevationCase { "notAuthorised", "exit 127", L"Administrator rights were not granted.", true },
        ElevationCase { "pkexecMissing", "", L"Cannot start pkexec: No such file or directory", false }),
    [](const auto& info) { return info.param.name; });

TEST(ElevatedStart, GrantedElevationRunsTheProgramWithItsArguments)
{
    // pkexec, once granted, becomes the program with the arguments it was given.
    FakePkexec pkexec("exec \"$@\"");
    const fs::path fifo = makeScratchFolder("elevated") / "release";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    PosixProcess process;
    process.start(exitHelper(), { L"0", fifo.wstring() }, PosixProcess::Route::Pkexec);
    // Granted, pkexec became the helper, which waits on the fifo, so the state must be running
    // (1).
    ASSERT_EQ(process.getState(), 1) << toUtf8(process.getError());

    ::close(::open(fifo.c_str(), O_WRONLY));
    waitUntilEnded(process);
    EXPECT_EQ(process.getState(), 2);
    EXPECT_TRUE(process.getError().empty());
    EXPECT_FALSE(process.wasDeclined());
}

} // namespace
