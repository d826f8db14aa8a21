// The self-updater of the real program on a private X server: the small
// progress window shows only while a version check outlasts its delay and
// goes when the check ends; a newer copy from the server is put in place,
// started, and becomes the first instance that shows the main window.

#include "installer/linux/ProgramCopies.h"
#include "support/FileContent.h"
#include "support/ProgramProcess.h"
#include "support/ScriptedHttpServer.h"
#include "support/TemporaryRoot.h"

#include "common/system/VersionInfo.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

#include <sys/prctl.h>
#include <sys/wait.h>

// After gtest: the X headers define macros such as None.
#include "installer/linux/display/TopLevelWindows.h"

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

constexpr int progressWidth = 400;
constexpr int progressHeight = 65;
constexpr int mainWidth = 1425;
constexpr int mainHeight = 675;
// The progress window waits this long after the check has begun.
constexpr std::chrono::milliseconds windowDelay { 1000 };

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The lines that one process wrote to the log.
std::string linesOf(const std::string& log, long processId)
{
    const std::string tag = " " + std::to_string(processId) + "~";
    std::istringstream in(log);
    std::string result;
    for (std::string line; std::getline(in, line);) {
        if (contains(line, tag))
            result += line + "\n";
    }
    return result;
}

// The first start of the copy in the data folder, with the first-instance
// lock of its own root and no catalogue from the server.
class SelfUpdateWindowTest : public testing::Test {
protected:
    SelfUpdateWindowTest()
    {
        fs::create_directories(root / "run");
        fs::permissions(root / "run", fs::perms(0700));
        writeFile(dataFolder / "server.txt", server.baseUrl() + "\n");
        linkProgram(VLD_INSTALLER_EXECUTABLE, installed);
    }

    // Copies of the program are large: each test's go with it.
    ~SelfUpdateWindowTest() override
    {
        answerInstallerRequest();
        boost::system::error_code ignored;
        fs::remove_all(root, ignored);
    }

    ProgramProcess start()
    {
        auto environment = programEnvironment(root);
        environment["XDG_RUNTIME_DIR"] = (root / "run").string();
        return ProgramProcess(installed.string(), { "--offlineMode" }, environment);
    }

    // Lets the held answer to the installer download go.
    void answerInstallerRequest()
    {
        {
            std::lock_guard lock(mutex);
            answerNow = true;
        }
        answered.notify_all();
    }

    bool installerRequested()
    {
        std::lock_guard lock(mutex);
        return requested;
    }

    TopLevelWindows x;
    const fs::path root = makeScratchFolder("updater-window");
    const fs::path dataFolder = root / "var/lib/Vostrelind";
    const fs::path installed = dataFolder / "Vostrelind Installer.exe";
    // Set before the program starts.
    bool holdInstallerRequest = false;
    std::optional<std::string> webCopy;
    std::mutex mutex;
    std::condition_variable answered;
    bool requested = false;
    bool answerNow = false;
    ScriptedHttpServer server {[this](const RecordedRequest& request) {
        ScriptedReply reply;
        reply.statusLine = "HTTP/1.1 404 Not Found";
        if (request.target != "/files/Vostrelind%20Installer.exe")
            return reply;
        std::unique_lock lock(mutex);
        requested = true;
        if (holdInstallerRequest)
            answered.wait_for(lock, std::chrono::minutes(1), [this] { return answerNow; });
        if (webCopy) {
            reply.statusLine = "HTTP/1.1 200 OK";
            reply.body = *webCopy;
        }
        return reply;
    }};
};

TEST_F(SelfUpdateWindowTest, SlowCheckShowsTheProgressWindowUntilItEnds)
{
    ASSERT_TRUE(x.isOpen());
    holdInstallerRequest = true;
    const auto started = std::chrono::steady_clock::now();
    ProgramProcess program = start();

    ASSERT_TRUE(waitFor([&] { return x.firstShown(progressWidth, progressHeight).has_value(); }))
        << program.errorOutput();
    // Seen no sooner than the delay after the program began, whatever the machine's load.
    EXPECT_GE(std::chrono::steady_clock::now() - started, windowDelay);
    const Window progress = x.firstShown(progressWidth, progressHeight)->window;
    EXPECT_TRUE(waitFor([&] { return x.nameOf(progress) == "Vostrelind Installer"; }));
    EXPECT_TRUE(installerRequested());
    EXPECT_TRUE(x.isMapped(progress));

    answerInstallerRequest();
    EXPECT_TRUE(waitFor([&] { return !x.isMapped(progress); }));
    ASSERT_TRUE(waitFor([&] { return x.firstShown(mainWidth, mainHeight).has_value(); })) << program.errorOutput();
    x.requestClose(x.firstShown(mainWidth, mainHeight)->window);
    EXPECT_EQ(program.wait(), 0) << program.errorOutput();
    EXPECT_TRUE(contains(programLog(root), "Launched from vostreLind folder")) << programLog(root);
}

TEST_F(SelfUpdateWindowTest, CheckThatEndsAtOnceShowsNoProgressWindow)
{
    ASSERT_TRUE(x.isOpen());
    ProgramProcess program = start();

    ASSERT_TRUE(waitFor([&] { return x.firstShown(mainWidth, mainHeight).has_value(); })) << program.errorOutput();
    // Every window mapped before the main window has been read.
    EXPECT_FALSE(x.firstShown(progressWidth, progressHeight).has_value());
    EXPECT_TRUE(installerRequested());
    x.requestClose(x.firstShown(mainWidth, mainHeight)->window);
    EXPECT_EQ(program.wait(), 0) << program.errorOutput();
}

// Ends a process that this test inherited, unless it has been waited for.
struct InheritedProcess {
    ~InheritedProcess()
    {
        if (processId <= 0)
            return;
        ::kill(static_cast<pid_t>(processId), SIGKILL);
        ::waitpid(static_cast<pid_t>(processId), nullptr, 0);
    }

    // The exit status, or -1 when it did not exit normally.
    int wait()
    {
        int status = 0;
        const pid_t waited = ::waitpid(static_cast<pid_t>(processId), &status, 0);
        processId = 0;
        return waited > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    long processId = 0;
};

TEST_F(SelfUpdateWindowTest, NewerCopyFromTheServerIsStartedAsTheFirstInstance)
{
    ASSERT_TRUE(x.isOpen());
    // The started copy outlives the program that starts it; it becomes this test's child then.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const std::uint32_t olderVersion = readVersionInfoStrings(installed).version;
    webCopy = programWithVersion(VLD_INSTALLER_EXECUTABLE, olderVersion + 1);

    ProgramProcess older = start();
    EXPECT_EQ(older.wait(), 2) << older.errorOutput();

    ASSERT_TRUE(waitFor([&] { return x.firstShown(mainWidth, mainHeight).has_value(); })) << older.errorOutput();
    const Window mainWindow = x.firstShown(mainWidth, mainHeight)->window;
    InheritedProcess newer { x.processOf(mainWindow) };
    ASSERT_GT(newer.processId, 0);
    EXPECT_NE(newer.processId, older.getProcessId());
    EXPECT_EQ(readVersionInfoStrings(installed).version, olderVersion + 1);
    EXPECT_EQ(readVersionInfoStrings(dataFolder / "installer.old").version, olderVersion);

    const std::string log = programLog(root);
    const std::string olderLines = linesOf(log, older.getProcessId());
    EXPECT_TRUE(contains(olderLines, "Updating installer from web version")) << log;
    EXPECT_TRUE(contains(olderLines, "Relaunching new version...")) << log;
    const std::string newerLines = linesOf(log, newer.processId);
    EXPECT_TRUE(contains(newerLines, "First instance")) << log;
    EXPECT_TRUE(contains(newerLines, "\"--skipUpdate\"")) << log;

    x.requestClose(mainWindow);
    EXPECT_EQ(newer.wait(), 0) << older.errorOutput();
}

} // namespace
