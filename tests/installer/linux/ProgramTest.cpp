// The executable as a user or a script starts it: its roles, its command
// line, the data folder it prepares and how it ends.

#include "common/app/RunApplication.h"
#include "common/platform/ProcessMutex.h"
#include "common/system/NamedPipe.h"
#include "installer/linux/ProgramCopies.h"
#include "support/ProgramProcess.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// Every run here is a later instance: the test holds the first-instance lock,
// so no window, no self-update and no display is involved.
class ProgramTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        firstInstance = new ProcessMutex;
        ASSERT_TRUE(firstInstance->acquire(firstInstanceMutexName, ProcessMutex::Scope::CurrentUser));
        firstInstance->release();
    }

    static void TearDownTestSuite()
    {
        delete firstInstance;
        firstInstance = nullptr;
    }

    struct Run {
        int exitCode;
        std::string log;
        std::string errorOutput;
    };

    Run run(const fs::path& root, const std::vector<std::string>& arguments,
        const std::string& executable = VLD_INSTALLER_EXECUTABLE)
    {
        auto environment = programEnvironment(root);
        environment["DISPLAY"] = "";
        environment["WAYLAND_DISPLAY"] = "";
        ProgramProcess process(executable, arguments, environment);
        const int exitCode = process.wait();
        return { exitCode, programLog(root), process.errorOutput() };
    }

    static ProcessMutex* firstInstance;
};

ProcessMutex* ProgramTest::firstInstance = nullptr;

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

struct ClientCase {
    const char* label;
    std::vector<std::string> arguments;
    int exitCode;
    // Empty: no start line may appear.
    std::string line;
};

class ProgramClientRoleTest : public ProgramTest, public testing::WithParamInterface<ClientCase> { };

TEST_P(ProgramClientRoleTest, EndsWithItsCodeAndLine)
{
    const ClientCase& c = GetParam();
    const fs::path root = makeScratchFolder(c.label);
    fs::create_directories(root / "var" / "lib" / "Vostrelind");
    const Run result = run(root, c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode);
    if (c.line.empty())
        EXPECT_FALSE(contains(result.log, "Command client: ")) << result.log;
    else
        EXPECT_TRUE(contains(result.log, c.line)) << result.log;
    // Nothing of the normal run happens in this role.
    EXPECT_FALSE(contains(result.log, "Command line: ")) << result.log;
}

INSTANTIATE_TEST_SUITE_P(Arguments, ProgramClientRoleTest,
    testing::Values(
        ClientCase { "noPid", { "--commandClient" }, 1, "Command client: Parent process not found on command line" },
        ClientCase { "noPipe", { "--quiet", "--commandClient", "12" }, 1,
            "Command client: Pipe name not found on command line" },
        ClientCase { "letters", { "--commandClient", "twelve", "1_2_3_4" }, 1, "" },
        ClientCase { "zero", { "--commandClient", "0", "1_2_3_4" }, 1, "" },
        ClientCase { "negative", { "--commandClient", "-1", "1_2_3_4" }, 1, "" },
        ClientCase { "tooLarge", { "--commandClient", "2147483648", "1_2_3_4" }, 1, "" },
        // The digits count up to the first other character; the line shows the argument as given.
        ClientCase { "trailingLetter", { "--commandClient", "42x", "1_2_3_4", "--logInfo" }, 0,
            "Command client: Started with parent process 42x and pipe 1_2_3_4" }),
    [](const testing::TestParamInfo<ClientCase>& info) { return std::string(info.param.label); });

TEST_F(ProgramTest, FileNameWordsJoinTheCommandLine)
{
    const fs::path root = makeScratchFolder("file-name-words");
    const fs::path copy = makeScratchFolder("file-name-copy") / "Vostrelind Installer [ab12]";
    linkProgram(VLD_INSTALLER_EXECUTABLE, copy);
    const Run result = run(root, { "--skipUpdate", "--logInfo" }, copy.string());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(contains(result.log, "Another instance is already running")) << result.log;
    EXPECT_TRUE(
        contains(result.log, R"(Command line: ["--skipUpdate", "--logInfo", "Vostrelind", "Installer", "[ab12]"])"))
        << result.log;
}

// The client is started elevated, so an address override that other users
// could have written is ignored; the warning line about it must not end the
// client before its own first line.
TEST_F(ProgramTest, CommandClientStartsBesideAGroupWritableServerFile)
{
    const fs::path root = makeScratchFolder("client-override");
    const fs::path overrideFile = root / "var" / "lib" / "Vostrelind" / "server.txt";
    fs::create_directories(overrideFile.parent_path());
    std::ofstream(overrideFile) << "http://127.0.0.1:9/\n";
    fs::permissions(overrideFile, fs::perms(0664));
    const Run result = run(root, { "--commandClient", "42x", "1_2_3_4", "--logInfo" });
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    EXPECT_TRUE(contains(result.log, "Command client: Started with parent process 42x")) << result.log;
    EXPECT_TRUE(contains(result.log, "Ignoring " + overrideFile.string() + ": it is writable by other users."))
        << result.log;
}

// Started by its bare name, the program still knows where it lies: the
// command line it records and hands over names the real file.
TEST_F(ProgramTest, AStartThroughPathRecordsTheRealPath)
{
    const fs::path root = makeScratchFolder("path-start");
    const fs::path program = fs::canonical(VLD_INSTALLER_EXECUTABLE);
    auto environment = programEnvironment(root);
    environment["DISPLAY"] = "";
    environment["WAYLAND_DISPLAY"] = "";
    environment["PATH"] = program.parent_path().string();
    ProgramProcess process("/usr/bin/env", { program.filename().string() }, environment);
    EXPECT_EQ(process.wait(), 0) << process.errorOutput();
    // The words of the file name follow it.
    EXPECT_TRUE(contains(programLog(root), "Command line: [\"" + program.string() + "\", ")) << programLog(root);
}

// Any user can put a FIFO into the shared data folder; opening one for
// reading or writing would wait for a peer that never comes.
TEST_F(ProgramTest, FifosInTheDataFolderAreNotWaitedFor)
{
    const fs::path root = makeScratchFolder("data-fifos");
    const fs::path dataFolder = root / "var" / "lib" / "Vostrelind";
    fs::create_directories(dataFolder);
    for (const char* name : { "server.txt", "vostreLind.log", "cloud.txt", "vostreLind.conf", "session" })
        ASSERT_EQ(::mkfifo((dataFolder / name).c_str(), 0666), 0) << name;
    auto environment = programEnvironment(root);
    environment["DISPLAY"] = "";
    environment["WAYLAND_DISPLAY"] = "";
    ProgramProcess process(VLD_INSTALLER_EXECUTABLE, { "--skipUpdate", "--logInfo" }, environment);

    bool ended = false;
    for (int wait = 0; wait < 300 && !ended; ++wait) {
        ended = !process.isRunning();
        if (!ended)
            ::usleep(100'000);
    }
    ASSERT_TRUE(ended) << process.errorOutput();
    EXPECT_EQ(process.wait(), 0) << process.errorOutput();
    EXPECT_TRUE(contains(process.errorOutput(), "Another instance is already running")) << process.errorOutput();
}

struct FatalCase {
    const char* label;
    bool quiet;
};

class FatalRunTest : public ProgramTest, public testing::WithParamInterface<FatalCase> { };

// A data folder that cannot be made ends the run: the line in the log and on
// standard error, exit code -1; the box only where someone can read it.
TEST_P(FatalRunTest, DataFolderThatCannotBeCreated)
{
    const FatalCase& c = GetParam();
    const fs::path root = makeScratchFolder(c.label);
    fs::create_directories(root / "var");
    std::ofstream(root / "var" / "lib").put('x');
    std::vector<std::string> arguments { "--skipUpdate" };
    if (c.quiet)
        arguments.insert(arguments.end(), { "--quiet", "install" });
    const Run result = run(root, arguments);
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_TRUE(contains(result.errorOutput, "Fatal error: std::exception: 'Could not create Vostrelind folder"))
        << result.errorOutput;
    EXPECT_EQ(contains(result.errorOutput, "Vostrelind Installer cannot continue"), !c.quiet) << result.errorOutput;
}

INSTANTIATE_TEST_SUITE_P(Runs, FatalRunTest,
    testing::Values(FatalCase { "windowProgram", false }, FatalCase { "quietRun", true }),
    [](const testing::TestParamInfo<FatalCase>& info) { return std::string(info.param.label); });

// The folder exists, so the log can be written, but the command refuses the
// path the root makes (it holds ".."): the fatal line lands in the log.
TEST_F(ProgramTest, FatalLineReachesTheLog)
{
    const fs::path base = makeScratchFolder("fatal-log");
    fs::create_directories(base / "up");
    fs::create_directories(base / "var" / "lib" / "Vostrelind");
    auto environment = programEnvironment(base);
    environment["VOSTRELIND_ROOT"] = (base / "up" / "..").string();
    environment["DISPLAY"] = "";
    ProgramProcess process(VLD_INSTALLER_EXECUTABLE, { "--skipUpdate" }, environment);
    EXPECT_EQ(process.wait(), 255);
    EXPECT_TRUE(contains(programLog(base), "Fatal error: std::exception: 'Could not create Vostrelind folder"))
        << programLog(base);
}

mode_t modeOf(const fs::path& path)
{
    struct stat info { };
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST_F(ProgramTest, DataFolderIsCreatedOpenToAllUsers)
{
    const fs::path root = makeScratchFolder("data-created");
    const Run result = run(root, { "--skipUpdate" });
    EXPECT_EQ(result.exitCode, 0);
    const fs::path dataFolder = root / "var" / "lib" / "Vostrelind";
    ASSERT_TRUE(fs::is_directory(dataFolder));
    EXPECT_EQ(modeOf(dataFolder) & 077, 077u);
}

TEST_F(ProgramTest, OldPerUserFolderIsMergedIn)
{
    const fs::path root = makeScratchFolder("data-merged");
    const fs::path oldFolder = root / "home" / ".local" / "share" / "vostreLind";
    fs::create_directories(oldFolder / "cache");
    std::ofstream(oldFolder / "cache" / "kept.txt") << "old";
    const Run result = run(root, { "--skipUpdate" });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(fs::exists(root / "var" / "lib" / "Vostrelind" / "cache" / "kept.txt")) << result.log;
    EXPECT_FALSE(contains(result.log, "Could not migrate old data folder")) << result.log;
}

struct RelaxCase {
    const char* label;
    bool skipRelax;
    mode_t expectedOthers;
};

class RelaxTest : public ProgramTest, public testing::WithParamInterface<RelaxCase> { };

TEST_P(RelaxTest, PermissionsOfTheDataFolderContent)
{
    const RelaxCase& c = GetParam();
    const fs::path root = makeScratchFolder(c.label);
    const fs::path dataFolder = root / "var" / "lib" / "Vostrelind";
    fs::create_directories(dataFolder);
    const fs::path settings = dataFolder / "installer.conf";
    std::ofstream(settings) << "{}";
    ::chmod(settings.c_str(), 0600);
    std::vector<std::string> arguments { "--skipUpdate" };
    if (c.skipRelax)
        arguments.push_back("--skipRelax");
    const Run result = run(root, arguments);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(modeOf(settings) & 007, c.expectedOthers);
}

INSTANTIATE_TEST_SUITE_P(Options, RelaxTest,
    testing::Values(RelaxCase { "relaxed", false, 06 }, RelaxCase { "skipRelax", true, 0 }),
    [](const testing::TestParamInfo<RelaxCase>& info) { return std::string(info.param.label); });

} // namespace

namespace {

// Without a usable runtime folder no lock can be made: the run must still go
// on as the first instance instead of ending without a window.
TEST(FirstInstanceTest, RefusedLockCountsAsFirstInstance)
{
    const fs::path root = makeScratchFolder("refused-lock");
    auto environment = programEnvironment(root);
    const fs::path blocked = root / "runtime-is-a-file";
    std::ofstream(blocked).put('x');
    environment["XDG_RUNTIME_DIR"] = blocked.string();
    environment["DISPLAY"] = "";
    ProgramProcess process(VLD_INSTALLER_EXECUTABLE, { "--skipUpdate", "--quiet", "sync" }, environment);
    process.wait();
    const std::string log = programLog(root);
    EXPECT_TRUE(contains(log, "First-instance test not possible, running as the first instance")) << log;
    EXPECT_TRUE(contains(log, "First instance")) << log;
    EXPECT_FALSE(contains(log, "Another instance is already running")) << log;
}

// The command client and a relaunched copy must not inherit the lock or the sockets.
TEST(FirstInstanceTest, LockAndSocketsAreClosedOnExec)
{
    ProcessMutex mutex;
    mutex.acquire(L"close-on-exec-check", ProcessMutex::Scope::CurrentUser);
    NamedPipe pipe;
    pipe.create(L"close-on-exec-check", NamedPipeMode::Read);
    int checked = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
        boost::system::error_code error;
        const std::string target = fs::read_symlink(entry.path(), error).string();
        if (target.find("close-on-exec-check") == std::string::npos && target.rfind("socket:", 0) != 0
            && target.rfind("anon_inode:[eventfd]", 0) != 0)
            continue;
        const int descriptor = std::stoi(entry.path().filename().string());
        EXPECT_TRUE(::fcntl(descriptor, F_GETFD) & FD_CLOEXEC) << target;
        ++checked;
    }
    EXPECT_GE(checked, 2);
}

} // namespace
