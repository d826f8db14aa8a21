// The window program run by an ordinary account whose settings name another
// account's plug-in folder as the VST3 folder, however they spell it: Comp,
// chosen and installed with clicks, fails with the error dialog naming the
// folder, and nothing in the other account's home changes, through the user's
// rights or through root's.

#include "installer/linux/SharedDataFolder.h"
#include "installer/support/ScreenDriving.h"
#include "sdk/common/ui/DrivenClock.h"
#include "sdk/linux/ui/ClipboardPeer.h"

#include "common/engine/PlaceRights.h"
#include "common/screens/ErrorDialog.h"
#include "common/screens/InstallerStyles.h"
#include "common/system/Error.h"
#include "common/system/Utf8.h"
#include "common/ui/OffscreenWindow.h"
#include "common/ui/PopupHost.h"
#include "common/ui/TextButton.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <sys/stat.h>

// After gtest: the X headers define macros such as None.
#include "installer/linux/display/ProgramWindowClicks.h"
#include "installer/linux/display/TopLevelWindows.h"

#include <chrono>
#include <map>
#include <sstream>
#include <string>

using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// The user's window run starts, and ends its install, far slower than a
// quiet run where the machine is busy.
constexpr std::chrono::minutes windowDeadline { 2 };

// Where the main window's error dialog for this error has its link that
// copies the report: the same dialog laid out off screen over the window's body text.
vld::Point copyLinkCentre(const vld::Error& error)
{
    using namespace vld;
    DrivenClock clock;
    const ptr<UI> ui = makePtr<UI>();
    const ptr<OffscreenWindow> window = OffscreenWindow::create(ui, Size { 1425, 675 });
    ui->getRoot()->setStyles(bodyTextStyle());
    const ptr<ErrorDialog> dialog = makePtr<ErrorDialog>(error, false);
    PopupHost::createOverlay(ui->getRoot(), dialog, 0, 0x80000000);
    runFrames(*window, clock, 2);
    return centreOf(*dialog->getCopyLink());
}

// What the dialog shows where the folder, spelled so, is the other account's:
// refused before anything is asked for, and named as the settings spell it.
vld::Error refusedAsAnotherAccounts(const fs::path&, const std::string& configured)
{
    return vld::Error(L"Could not install Comp.").withCause(vld::nobodyMayWrite(fs::path(configured) / "Comp.vst3"));
}

// What the dialog shows where the kernel reads the spelling as a folder below
// /proc: root's and writable by no one else, so root's place, where root's
// client then can make nothing. The path library took it for the other
// account's folder.
vld::Error notMadeBelowProc(const fs::path& folder, const std::string&)
{
    return vld::Error(L"Error when executing command: Could not create folder: No such file or directory: \"/proc"
        + folder.wstring() + L"\"");
}

// The innermost cause: what names the folder.
const vld::Error& rootCause(const vld::Error& error)
{
    return error.getCause() ? rootCause(*error.getCause()) : error;
}

// How the user's settings spell the other account's folder.
struct Spelling {
    const char* label;
    // Put in front of the folder's path.
    const char* inFront;
    // Prompts for root's rights in the whole run.
    std::size_t prompts;
    vld::Error (*shown)(const fs::path& folder, const std::string& configured);
};

void PrintTo(const Spelling& spelling, std::ostream* out)
{
    *out << spelling.label;
}

class AnotherUsersFolderWindowTest : public SharedDataFolderTest, public testing::WithParamInterface<Spelling> {
protected:
    void SetUp() override
    {
        SharedDataFolderTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(x.isOpen());
        // The program runs as the user, whom an X server's access control
        // made for this process's account would turn away.
        XDisableAccessControl(x.display);
        XSync(x.display, False);
        served["/data/getSession?session_id="] = R"({"session": {"id": "s-1", "users": ""}})";
    }

    // What the log gained since it held that many bytes.
    std::string logSince(std::size_t logged) const
    {
        const std::string text = log();
        return logged <= text.size() ? text.substr(logged) : text;
    }

    std::size_t requestsFor(const std::string& target) const
    {
        std::size_t count = 0;
        for (const RecordedRequest& request : server.requests())
            count += request.target == target ? 1 : 0;
        return count;
    }

    TopLevelWindows x;
};

TEST_P(AnotherUsersFolderWindowTest, InstallIntoItFailsWithTheDialogNamingItAndLeavesItAlone)
{
    const Spelling& spelling = GetParam();
    // Root's own install first: the engine, the runtime and the folders all
    // users share are root's and current, so nothing of every account's is
    // due and nothing calls for the prompt but the plug-in folder itself.
    ASSERT_EQ(run({ "--skipUpdate", "--quiet", "install", "--plugins", "comp" }), 0) << log();

    // Another account's home, closed to others as a new account's is, with
    // its own Comp in its VST3 folder: the user's product list finds no Comp
    // there and offers it.
    const fs::path home = root / "home/other";
    const fs::path folder = home / ".vst3";
    place(home, other, 0700, std::nullopt);
    for (const char* name : { "", "Comp.vst3", "Comp.vst3/Contents", "Comp.vst3/Contents/x86_64-linux" })
        place(folder / name, other, 0755, std::nullopt);
    place(folder / "Comp.vst3/Contents/x86_64-linux/Comp.so", other, 0755, "other's own comp");
    // The user's own settings screen stored that folder.
    const std::string configured = spelling.inFront + folder.string();
    place(dataFolder / "vostreLind.conf", user, 0644,
        R"({"vst3_64_enabled": "true", "vst3_64_path": ")" + configured + R"(", "startMenu": "true"})");
    const std::map<std::string, std::string> before = listing(home);
    const std::size_t logged = log().size();
    const std::size_t compDownloads = requestsFor("/files/releases/comp-1.0.zip");

    auto variables = rightsVariables(elevationFolder);
    variables["DISPLAY"] = DisplayString(x.display);
    const std::unique_ptr<ProgramProcess> program = startAs(user, { "--skipUpdate" }, variables);
    ASSERT_TRUE(waitFor([&] { return x.viewable(programWindowTitle).viewable; }, windowDeadline))
        << program->errorOutput() << logSince(logged);
    ASSERT_TRUE(waitFor([&] { return contains(logSince(logged), "Startup: Go to main"); }, windowDeadline))
        << logSince(logged);
    ASSERT_TRUE(installCompByClicks(x, [&] { return requestsFor("/files/releases/comp-1.0.zip") > compDownloads; }))
        << logSince(logged);
    // The step fails, or root's rights, asked for more often than the
    // spelling calls for or not, change the other account's home.
    const vld::Error shown = spelling.shown(folder, configured);
    const std::string named = vld::toUtf8(rootCause(shown).getMessage());
    const auto failed = [&] { return contains(logSince(logged), named); };
    ASSERT_TRUE(waitFor(
        [&] { return failed() || elevations().size() > spelling.prompts || listing(home) != before; }, windowDeadline))
        << logSince(logged);
    ASSERT_TRUE(failed()) << elevations().size() << " prompts\n" << logSince(logged);

    // The error dialog is up: its link puts the report on the desktop clipboard.
    ClipboardPeer clipboard;
    std::string copied;
    EXPECT_TRUE(clickUntil(x, copyLinkCentre(shown), [&] {
        copied = clipboard.read();
        return contains(copied, named);
    })) << copied;

    x.requestClose(x.viewable(programWindowTitle).window);
    EXPECT_EQ(program->wait(), 0) << program->errorOutput();
    // Once the run is over: the same entries with the same owners (root
    // among them nowhere), modes and content.
    EXPECT_EQ(listing(home), before);
    for (const fs::path& entry : treeOf(home))
        EXPECT_NE(statusOf(entry).st_uid, rootAccount) << entry;
    EXPECT_EQ(elevations().size(), spelling.prompts) << logSince(logged);
}

INSTANTIATE_TEST_SUITE_P(Spellings, AnotherUsersFolderWindowTest,
    testing::Values(Spelling { "plain", "", 0, refusedAsAnotherAccounts },
        // The kernel reads a leading "//" as "/": the same folder.
        Spelling { "doubleSlashInFront", "/", 0, refusedAsAnotherAccounts },
        Spelling { "behindProcRootName", "//proc", 1, notMadeBelowProc }),
    [](const testing::TestParamInfo<Spelling>& info) { return std::string(info.param.label); });

} // namespace
