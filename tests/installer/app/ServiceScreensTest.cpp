// The fix, settings and full-uninstall screens as the controller shows them,
// with the catalogue and packages from the loopback server and everything on
// disk inside the temporary root.

#include "installer/app/ControllerServices.h"

#include "common/app/ProcessEntry.h"
#include "common/screens/ButtonBar.h"
#include "common/screens/ConfigurationScreen.h"
#include "common/screens/ErrorDialog.h"
#include "common/screens/FixScreen.h"
#include "common/screens/FolderBrowseBox.h"
#include "common/screens/FormatConfiguration.h"
#include "common/screens/UninstallScreen.h"
#include "common/system/Log.h"
#include "common/system/TaskQueue.h"
#include "common/ui/OffscreenWindow.h"

#include "installer/support/ScreenDriving.h"
#include "sdk/common/system/VersionFixtures.h"
#include "sdk/common/ui/DrivenClock.h"
#include "support/FileContent.h"
#include "support/LogCapture.h"

#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include <algorithm>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// The release handed to installEngine; the products installed after it follow that engine's
// release.
constexpr std::uint32_t release = 65536;

// Drives the controller's off-screen window with a driven clock, so timers and animations advance
// only by frames the test asks for; every test starts and ends on a machine emptied by
// clearMachine.
class ServiceScreensTest : public testing::Test {
protected:
    ServiceScreensTest()
    {
        clearMachine();
        // As the window program runs it: a failure cancels what waits behind it.
        services.executor->getTaskQueue()->setCancelOnFailure(true);
    }
    ~ServiceScreensTest() override
    {
        // The controller is released before clearMachine runs; the services themselves are
        // destroyed only after this body, in reverse order of declaration.
        services.controller.reset();
        clearMachine();
    }

    // A run whose earlier start stored the settings: it goes straight to the first screen.
    const ptr<SuperSoaker>& startStored()
    {
        // Writes the in-memory configuration to the configuration file and marks it stored, as an
        // earlier finished first start would have left it.
        ControllerServices::storeConfiguration(*services.configuration);
        services.configuration->stored = true;
        const ptr<SuperSoaker>& controller = services.start();
        // The window comes from start()'s default factory, so it is an OffscreenWindow; any other
        // window would make this cast null.
        window = boost::dynamic_pointer_cast<OffscreenWindow>(controller->getMainWindow());
        // Start-up either finishes or stops at the FixScreen when the issue scan finds something;
        // either ends the wait, and one frame then lays out what is shown.
        EXPECT_TRUE(pumpUntil([&] { return controller->isStartupDone() || controller->getFixScreen(); }));
        frames(1);
        return controller;
    }

    void frames(int count) { runFrames(*window, clock, count); }

    // Returns whether the executor's task list emptied before pumpUntil gave up; the extra frame
    // lets the screens show the outcome.
    bool waitForTasks()
    {
        const bool ended = pumpUntil([this] { return services.executor->getTasks().empty(); });
        frames(1);
        return ended;
    }

    void click(const ptr<UIComponent>& screen, const std::wstring& caption)
    {
        const std::vector<ptr<TextButton>> buttons = findButtons(screen, caption);
        // ASSERT only leaves this helper, so the calling test goes on after a missing button, now
        // already marked as failed.
        ASSERT_FALSE(buttons.empty()) << "no button " << toUtf8(caption);
        clickButton(*buttons.front());
        frames(1);
    }

    std::wstring lastStartupStep() const
    {
        // Walks the info lines from the newest back; the 9 characters stripped are the "Startup: "
        // prefix, and an empty result means no step was logged.
        const std::vector<std::wstring> lines = log.infos();
        const auto step = std::find_if(
            lines.rbegin(), lines.rend(), [](const std::wstring& line) { return line.starts_with(L"Startup: "); });
        return step == lines.rend() ? L"" : step->substr(9);
    }

    static bool shows(const UIComponent& screen, const std::wstring& text)
    {
        // Exact match against every text the screen shows, so a text with more words around it is
        // not found.
        const std::vector<std::wstring> texts = shownTexts(screen);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    // The engine and "comp" installed at the release, as an earlier run left them.
    void installEngineAndComp(const ptr<SuperSoaker>& controller)
    {
        // The engine is installed first; the products are installed only once its tasks have
        // ended.
        ASSERT_TRUE(controller->installEngine(release));
        // The products follow the installed engine's release.
        ASSERT_TRUE(waitForTasks());
        controller->installPlugins({ services.repository->findPlugin(L"comp") });
        ASSERT_TRUE(waitForTasks());
        ASSERT_TRUE(services.repository->findPlugin(L"comp")->isInstalled());
    }

    const fs::path dataFolder = PathLayout::get().dataFolder;
    const fs::path vst3Root = PathLayout::get().vst3Folder();
    LogCapture log;
    // The log capture is declared before the services, so it is built before them and destroyed
    // after them.
    ControllerServices services;
    DrivenClock clock;
    ptr<OffscreenWindow> window;
};

struct FormerBundleCase {
    const char* name;
    bool repairFirst;
};

class FormerBundleTest : public ServiceScreensTest, public testing::WithParamInterface<FormerBundleCase> { };

// Files of the former bundle are dealt with before anything else; going on
// from there does not scan again, so files left behind do not bring the
// screen back.
TEST_P(FormerBundleTest, StopTheStartUpAtTheFixScreen)
{
    // A former bundle file without a version resource in the VST3 folder is what the issue scan
    // reports.
    writeFile(vst3Root / "Plenarch.vst3", "no version resource");
    const ptr<SuperSoaker>& controller = startStored();
    const ptr<FixScreen> screen = controller->getFixScreen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(controller->getMode(), InstallerMode::Fix);
    // The flow has already logged its last step, "Go to main", yet start-up is not done while the
    // FixScreen is up.
    EXPECT_EQ(lastStartupStep(), L"Go to main");
    EXPECT_FALSE(controller->isStartupDone());
    EXPECT_EQ(findButtons(screen, L"Continue").size(), 1u);

    // With repairFirst the button removes the old file and the screen reports no issues; otherwise
    // the file stays on disk when Continue is pressed.
    if (GetParam().repairFirst) {
        click(screen, L"Uninstall old Plenarch files");
        EXPECT_TRUE(shows(*screen, L"No issues found."));
    }
    EXPECT_EQ(fs::exists(vst3Root / "Plenarch.vst3"), !GetParam().repairFirst);

    // FixScreen::issueScanDone is reset only by the services' constructor, so Continue does not
    // scan again, even with the old file still present.
    click(screen, L"Continue");
    EXPECT_EQ(controller->getMode(), InstallerMode::Install);
    EXPECT_TRUE(controller->isStartupDone());
    EXPECT_FALSE(controller->getFixScreen());
}

INSTANTIATE_TEST_SUITE_P(Table, FormerBundleTest,
    testing::Values(FormerBundleCase { "repairFirst", true }, FormerBundleCase { "continueAtOnce", false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServiceScreensTest, RepairInstallsAnInconsistentProductAgain)
{
    const ptr<SuperSoaker>& controller = startStored();
    installEngineAndComp(controller);
    // Removing the runtime dependency folder leaves the engine's install inconsistent, which the
    // scan reports as missing additional files.
    fs::remove_all(dataFolder / "dependencies" / "runtime");

    const ptr<FixScreen> screen = controller->showFixScreen(false);
    EXPECT_TRUE(shows(*screen, L"\u2014 Some additional files (runtime) are missing."));
    // With an issue found only Repair is offered: the Continue button is not there.
    EXPECT_TRUE(findButtons(screen, L"Continue").empty());
    click(screen, L"Repair");
    EXPECT_EQ(controller->getMode(), InstallerMode::Progress);
    ASSERT_TRUE(waitForTasks());
    EXPECT_TRUE(fs::exists(dataFolder / "dependencies" / "runtime" / "lib" / "runtime.so"));
}

TEST_F(ServiceScreensTest, ApplyWritesTheChosenFormatsAndFolders)
{
    const ptr<SuperSoaker>& controller = startStored();
    const ptr<ConfigurationScreen> screen = controller->showConfigurationScreen(false);
    frames(1);
    // The VST2 row is found by its check box text, not by its position among the rows.
    const auto vst2 = std::find_if(screen->getRows().begin(), screen->getRows().end(),
        [](const ptr<FormatConfiguration>& row) { return row->getCheckBox()->getText() == L"VST2"; });
    ASSERT_NE(vst2, screen->getRows().end());
    clickButton(*(*vst2)->getCheckBox());
    (*vst2)->getFolderBox()->setPath((fs::path(PathLayout::get().commonFilesFolder) / "vst ").wstring());
    frames(1);
    click(screen, L"Apply");

    EXPECT_EQ(controller->getMode(), InstallerMode::Install);
    boost::property_tree::ptree stored;
    boost::property_tree::read_json(toUtf8(ControllerServices::configurationPath()), stored);
    EXPECT_EQ(stored.get<std::string>("vst2_64_enabled"), "true");
    EXPECT_EQ(
        stored.get<std::string>("vst2_64_path"), (fs::path(PathLayout::get().commonFilesFolder) / "vst").string());
    EXPECT_EQ(stored.get<std::string>("vst3_64_enabled"), "true");
    // Only VST2 was changed: VST3 keeps its default on and AAX its default off.
    EXPECT_EQ(stored.get<std::string>("aaxplugin_enabled"), "false");
}

class FullUninstallTest : public ServiceScreensTest {
protected:
    // selfRemovalRequested is a process-wide flag that a full uninstall sets, so it is cleared
    // before and after each of these tests.
    FullUninstallTest() { selfRemovalRequested = false; }
    ~FullUninstallTest() override { selfRemovalRequested = false; }

    ptr<UninstallScreen> confirmFullUninstall(const ptr<SuperSoaker>& controller)
    {
        // Uninstall and then Confirm on the settings screen start the full uninstall; the settings
        // screen closes and the UninstallScreen is the last child of the content.
        const ptr<ConfigurationScreen> settings = controller->showConfigurationScreen(false);
        frames(1);
        click(settings, L"Uninstall");
        click(settings, L"Confirm");
        EXPECT_EQ(controller->getMode(), InstallerMode::FullUninstall);
        EXPECT_FALSE(controller->getConfigurationScreen());
        const auto screen
            = boost::dynamic_pointer_cast<UninstallScreen>(controller->getContent()->getChildren().back());
        EXPECT_TRUE(screen);
        return screen;
    }
};

TEST_F(FullUninstallTest, RemovesEverythingAndTheProgramGoesAtExit)
{
    const ptr<SuperSoaker>& controller = startStored();
    installEngineAndComp(controller);
    // The installed copy, a product's settings file and the log are written so the test can tell
    // what the removal takes and what it keeps.
    writeFile(dataFolder / "Vostrelind Installer.exe", "the installed copy");
    writeFile(dataFolder / "comp.conf", "settings");
    writeFile(logFilePath(), "the log");

    const ptr<UninstallScreen> screen = confirmFullUninstall(controller);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitForTasks());
    frames(1);
    EXPECT_FALSE(screen->hasFailed());
    EXPECT_TRUE(selfRemovalRequested);
    EXPECT_FALSE(fs::exists(PathLayout::get().vst3Folder() / "Vostrelind" / "Comp.vst3"));
    // Every product and data entry is gone; only the installed copy and the log remain, the two
    // the running process still needs.
    for (const char* entry : { "Tess.core_64", "cache", "dependencies", "index.json", "vostreLind.conf", "comp.conf" })
        EXPECT_FALSE(fs::exists(dataFolder / entry)) << entry;
    std::vector<std::string> left;
    for (fs::directory_iterator entry(dataFolder), end; entry != end; ++entry)
        left.push_back(entry->path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string> { "Vostrelind Installer.exe", "vostreLind.log" }));

    click(screen, L"Close");
    services.controller.reset();
    // Once Close is clicked and the controller released, the requested self-removal takes the data
    // folder itself.
    scheduleSelfRemoval();
    EXPECT_FALSE(fs::exists(dataFolder));
}

TEST_F(FullUninstallTest, AFailedRemovalKeepsTheProgramAndItsLogWhateverTheDialogDoes)
{
    // The delete command refuses a path that climbs, so removing the product fails.
    fs::create_directories(vst3Root / "elsewhere");
    fs::create_directories(vst3Root / "Vostrelind" / "Comp.vst3");
    // One format's folder is set through "elsewhere/..", naming the same folder as the product but
    // by a climbing path, which the delete command refuses.
    services.configuration->formatSettings[1].folder = (vst3Root / "elsewhere" / ".." / "Vostrelind").wstring();
    const ptr<SuperSoaker>& controller = startStored();
    // The product counts as installed from the start, since Comp.vst3 already exists in that
    // folder.
    ASSERT_TRUE(services.repository->findPlugin(L"comp")->isInstalled());
    writeFile(dataFolder / "Vostrelind Installer.exe", "the installed copy");
    writeFile(logFilePath(), "the log");

    const ptr<UninstallScreen> screen = confirmFullUninstall(controller);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitForTasks());
    frames(1);
    EXPECT_TRUE(screen->hasFailed());
    // A failed removal keeps the data folder, index.json included.
    EXPECT_TRUE(fs::exists(dataFolder / "index.json")) << "the data folder is kept";
    EXPECT_EQ(screen->getButtonBar()->getText(), L"An error was encountered while uninstalling.");
    {
        const ptr<ErrorDialog> dialog = controller->getErrorDialog();
        ASSERT_TRUE(dialog);
        // The button bar is collapsed while the error dialog is open and comes back once it has
        // closed.
        EXPECT_FALSE(screen->getButtonBar()->isNotCollapsed()) << "hidden while the dialog is open";
        clickButton(*dialog->getOkButton());
    }
    // The dialog closes over several frames; up to 40 are run before the test checks that it has
    // gone.
    for (int frame = 0; frame < 40 && controller->getErrorDialog(); ++frame)
        frames(1);
    EXPECT_FALSE(controller->getErrorDialog());
    frames(1);
    EXPECT_TRUE(screen->getButtonBar()->isVisible());
    EXPECT_EQ(screen->getButtonBar()->getText(), L"An error was encountered while uninstalling.");
    // Twelve more frames still do not request the self-removal, and the picture stays hidden.
    frames(12);
    EXPECT_FALSE(selfRemovalRequested);
    EXPECT_FALSE(screen->getPicture()->isVisible());

    // Without the request the self-removal keeps the installed copy and the log in place.
    scheduleSelfRemoval();
    EXPECT_TRUE(fs::exists(dataFolder / "Vostrelind Installer.exe"));
    EXPECT_TRUE(fs::exists(logFilePath()));
}

} // namespace
