// The window program's start-up on a private X server against a loopback
// server, read from its log, its settings file and the requests the server
// sees: a first run waits at the agreement until "Accept" is clicked, asks for
// the settings and stores them on "Apply", then shows the product list, where a
// product is installed with clicks; a later run goes straight to the product list.

#include "installer/support/DemoRelease.h"
#include "installer/support/ScreenDriving.h"
#include "sdk/common/ui/DrivenClock.h"
#include "support/FileContent.h"
#include "support/ProgramProcess.h"
#include "support/ScriptedHttpServer.h"
#include "support/TemporaryRoot.h"

#include "common/engine/Configuration.h"
#include "common/screens/ConfigurationScreen.h"
#include "common/screens/EulaScreen.h"
#include "common/screens/InstallerStyles.h"
#include "common/ui/OffscreenWindow.h"
#include "common/ui/TextButton.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

// After gtest: the X headers define macros such as None.
#include "installer/linux/display/ProgramWindowClicks.h"
#include "installer/linux/display/TopLevelWindows.h"

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

constexpr const char* windowTitle = "Vostrelind Installer";

// The centre of a screen's button in the main window: the same screen laid
// out off screen, below the top bar's 54 units, in the window's body text.
vld::Point buttonCentre(
    const vld::ptr<vld::UIComponent>& screen, const std::function<vld::ptr<vld::TextButton>()>& button)
{
    using namespace vld;
    DrivenClock clock;
    const ptr<UI> ui = makePtr<UI>();
    const ptr<OffscreenWindow> window = OffscreenWindow::create(ui, Size { 1425, 675 });
    ui->getRoot()->setStyles(bodyTextStyle());
    const ptr<UIComponent> content = makePtr<UIComponent>();
    content->setMargin(54, 0, 0, 0);
    ui->getRoot()->addChild(content);
    screen->setMargin(0);
    content->addChild(screen);
    runFrames(*window, clock, 2);
    const Rect rect = button()->getWindowRect();
    return { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
}

vld::Point acceptButtonCentre()
{
    const vld::ptr<vld::EulaScreen> screen = vld::makePtr<vld::EulaScreen>();
    return buttonCentre(screen, [&] { return screen->getAcceptButton(); });
}

// "Apply" of the first run's settings, which offer the defaults.
vld::Point applyButtonCentre()
{
    const vld::ptr<vld::ConfigurationScreen> screen
        = vld::makePtr<vld::ConfigurationScreen>(nullptr, vld::Configuration(), true);
    return buttonCentre(screen, [&] { return screen->getApplyButton(); });
}

// Sets or clears the file's immutable flag as chattr does; false where the
// file system or the process's rights keep no such flag.
bool setImmutable(const fs::path& file, bool immutable)
{
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(descriptor);
    return done;
}

class ProgramStartupTest : public testing::Test {
protected:
    // "comp" chosen in the product list and installed as a user does it, until its package is asked for.
    bool installCompByClicks(TopLevelWindows& x)
    {
        return vld::test::installCompByClicks(x, [&] {
            const std::vector<std::string> targets = requestTargets();
            return std::find(targets.begin(), targets.end(), "/files/releases/comp-1.0.zip") != targets.end();
        });
    }

    ProgramStartupTest()
    {
        for (const auto& [name, content] : demoReleaseFiles())
            served["/files/releases/" + name] = content;
        served["/data/getSession?session_id="] = R"({"session": {"id": "s-1", "users": ""}})";
        // A runtime folder of its own: its first-instance lock and hand-over socket.
        fs::create_directories(root / "run");
        fs::permissions(root / "run", fs::perms(0700));
        writeFile(dataFolder / "server.txt", server.baseUrl() + "\n");
        environment["XDG_RUNTIME_DIR"] = (root / "run").string();
    }

    // The steps the program has logged so far, without the "Startup: " prefix.
    std::vector<std::string> startupSteps() const
    {
        std::vector<std::string> steps;
        std::istringstream log(programLog(root));
        const std::string marker = "] Startup: ";
        for (std::string line; std::getline(log, line);) {
            const std::size_t at = line.find(marker);
            if (at != std::string::npos)
                steps.push_back(line.substr(at + marker.size()));
        }
        return steps;
    }

    std::vector<std::string> requestTargets() const
    {
        std::vector<std::string> targets;
        for (const RecordedRequest& request : server.requests())
            targets.push_back(request.target);
        return targets;
    }

    // A run after the first, from its window to the product list: no agreement, no settings.
    void expectLaterRunStartup(TopLevelWindows& x, const ProgramProcess& program) const
    {
        ASSERT_TRUE(waitFor([&] { return x.viewable(windowTitle).viewable; })) << program.errorOutput();
        ASSERT_TRUE(waitFor([&] { return startupSteps().size() == 6; })) << programLog(root);
        EXPECT_EQ(startupSteps(),
            (std::vector<std::string> { "Load repository", "Load session", "Check for install id", "Check session",
                "Check config", "Go to main" }));
        EXPECT_EQ(requestTargets(),
            (std::vector<std::string> { "/files/releases/index.json", "/data/getSession?session_id=" }));
    }

    // Closes the window as its close button does; the run ends normally.
    void close(TopLevelWindows& x, ProgramProcess& program)
    {
        x.requestClose(x.viewable(windowTitle).window);
        EXPECT_EQ(program.wait(), 0) << program.errorOutput();
    }

    const fs::path root = makeScratchFolder("window-startup");
    const fs::path dataFolder = root / "var/lib/Vostrelind";
    std::map<std::string, std::string> environment = programEnvironment(root);
    std::map<std::string, std::string> served;
    ScriptedHttpServer server { [this](const RecordedRequest& request) {
        ScriptedReply reply;
        const auto found = served.find(request.target);
        if (found == served.end())
            reply.statusLine = "HTTP/1.1 404 Not Found";
        else
            reply.body = found->second;
        return reply;
    } };
};

TEST_F(ProgramStartupTest, FirstRunGoesFromTheAgreementThroughTheSettings)
{
    TopLevelWindows x;
    ASSERT_TRUE(x.isOpen());
    ProgramProcess program(VLD_INSTALLER_EXECUTABLE, { "--skipUpdate" }, environment);
    ASSERT_TRUE(waitFor([&] { return x.viewable(windowTitle).viewable; })) << program.errorOutput();
    ASSERT_TRUE(waitFor([&] { return startupSteps().size() == 2; })) << programLog(root);

    EXPECT_EQ(startupSteps(), (std::vector<std::string> { "Load repository", "Show EULA" }));
    EXPECT_EQ(requestTargets(), (std::vector<std::string> { "/files/releases/index.json" }));

    ASSERT_TRUE(clickUntil(x, acceptButtonCentre(), [&] { return startupSteps().size() > 2; })) << programLog(root);
    ASSERT_TRUE(waitFor([&] { return startupSteps().size() == 7; })) << programLog(root);
    EXPECT_EQ(startupSteps(),
        (std::vector<std::string> { "Load repository", "Show EULA", "Load session", "Check for install id",
            "Check session", "Check config", "Show config" }));
    EXPECT_EQ(
        requestTargets(), (std::vector<std::string> { "/files/releases/index.json", "/data/getSession?session_id=" }));
    // Nothing is stored before the settings are confirmed: the next start shows the agreement again.
    EXPECT_FALSE(fs::exists(dataFolder / "vostreLind.conf"));

    ASSERT_TRUE(clickUntil(x, applyButtonCentre(), [&] { return fs::exists(dataFolder / "vostreLind.conf"); }))
        << programLog(root);
    const std::string settings = readFile(dataFolder / "vostreLind.conf");
    for (const char* key : { "vst2_64_enabled", "vst2_64_path", "vst3_64_enabled", "vst3_64_path", "aaxplugin_enabled",
             "aaxplugin_path", "startMenu" })
        EXPECT_NE(settings.find('"' + std::string(key) + '"'), std::string::npos) << key << " in " << settings;

    // The product list follows: "comp" is chosen and installed as a user does it.
    ASSERT_TRUE(installCompByClicks(x)) << programLog(root);
    close(x, program);

    // The stored settings count as the agreement's acceptance: the next run goes straight on.
    const std::size_t before = startupSteps().size();
    ProgramProcess next(VLD_INSTALLER_EXECUTABLE, { "--skipUpdate" }, environment);
    ASSERT_TRUE(waitFor([&] { return startupSteps().size() == before + 6; })) << programLog(root);
    const std::vector<std::string> steps = startupSteps();
    EXPECT_EQ(std::vector<std::string>(steps.begin() + static_cast<std::ptrdiff_t>(before), steps.end()),
        (std::vector<std::string> { "Load repository", "Load session", "Check for install id", "Check session",
            "Check config", "Go to main" }));
    ASSERT_TRUE(waitFor([&] { return x.viewable(windowTitle).viewable; })) << next.errorOutput();
    close(x, next);
}

TEST_F(ProgramStartupTest, LaterRunReachesTheProductList)
{
    writeFile(dataFolder / "vostreLind.conf", R"({"startMenu": "true"})");
    TopLevelWindows x;
    ASSERT_TRUE(x.isOpen());
    ProgramProcess program(VLD_INSTALLER_EXECUTABLE, { "--skipUpdate" }, environment);
    ASSERT_NO_FATAL_FAILURE(expectLaterRunStartup(x, program));
    close(x, program);
}

// An immutable session file stops its replacement for root too, as a full
// disk or a read-only data folder would: the session of the reply is not
// stored, the log says so, and the run goes on to a product list that works.
TEST_F(ProgramStartupTest, SessionFileThatCannotBeReplacedKeepsTheRunGoing)
{
    writeFile(dataFolder / "vostreLind.conf", R"({"vst3_64_enabled": "true"})");
    const fs::path session = dataFolder / "session";
    const std::string stored = R"({"id": "", "users": ""})";
    writeFile(session, stored);
    if (!setImmutable(session, true))
        GTEST_SKIP() << "no immutable flag for files in " << root;
    struct MutableAgain {
        const fs::path& file;
        ~MutableAgain() { setImmutable(file, false); }
    } mutableAgain { session };
    TopLevelWindows x;
    ASSERT_TRUE(x.isOpen());
    ProgramProcess program(VLD_INSTALLER_EXECUTABLE, { "--skipUpdate" }, environment);
    ASSERT_NO_FATAL_FAILURE(expectLaterRunStartup(x, program));
    const std::string log = programLog(root);
    const std::size_t warning = log.find(":WARN] Could not store the session: ");
    ASSERT_NE(warning, std::string::npos) << log;
    EXPECT_NE(log.find("Could not replace file.", warning), std::string::npos) << log;
    EXPECT_NE(log.find(session.string(), warning), std::string::npos) << log;
    EXPECT_EQ(readFile(session), stored);

    ASSERT_TRUE(installCompByClicks(x)) << programLog(root);
    close(x, program);
}

} // namespace
