// The update screen in the controller's window, against the loopback server:
// "Update" installs a release, "Downgrade" installs an older one and removes
// the installed products that it lacks.

#include "installer/app/ControllerServices.h"

#include "common/screens/ButtonBar.h"
#include "common/screens/UpdateScreen.h"
#include "common/screens/VersionItem.h"
#include "common/screens/WarningContainer.h"
#include "common/ui/Label.h"
#include "common/ui/OffscreenWindow.h"
#include "common/ui/TextButton.h"
#include "common/ui/UI.h"

#include "installer/support/DemoRelease.h"
#include "installer/support/ScreenDriving.h"
#include "support/FileContent.h"
#include "support/MainLoop.h"

#include <boost/algorithm/string/replace.hpp>
#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <algorithm>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// Runs the controller's update screen in the controller's own offscreen window, with the served
// files reset to those from twoReleaseFiles(false). start() must come first, because it takes the
// window that openUpdateScreen(), choose() and the pumps use. Rows and the action button are
// driven by mouse events. waitForRelease() pumps the main loop until the executor is idle at the
// wanted version, and requested() reads the services' request log. The destructor deletes whatever
// an install left on disk.
constexpr std::uint32_t v1 = 0x10000;
// v2 is the release the tests call 2.0.0, and v1 is the older one, which lacks one of v2's
// products.
constexpr std::uint32_t v2 = 0x20000;

class UpdateScreenSwitchTest : public testing::Test {
protected:
    // Every test starts with nothing installed and no installer.conf. served is cleared before it
    // is filled, so only the two releases' files are served, and storeConfiguration() runs once
    // they are in place.
    UpdateScreenSwitchTest()
    {
        removeInstalledFiles();
        fs::remove(fs::path(PathLayout::get().dataFolder) / "installer.conf");
        services.served.clear();
        for (const auto& [name, content] : twoReleaseFiles(false))
            services.served["/files/releases/" + name] = content;
        ControllerServices::storeConfiguration();
    }

    ~UpdateScreenSwitchTest() override { removeInstalledFiles(); }

    static void removeInstalledFiles()
    {
        fs::remove_all(vst3Folder());
        fs::remove(fs::path(PathLayout::get().dataFolder) / "Tess.core_64");
    }

    static fs::path vst3Folder() { return PathLayout::get().vst3Folder() / "Vostrelind"; }

    // The window is read once here and kept for the other helpers, so openUpdateScreen() and
    // choose() only work after this.
    const ptr<SuperSoaker>& start()
    {
        const ptr<SuperSoaker>& controller = services.start();
        window = boost::dynamic_pointer_cast<OffscreenWindow>(controller->getMainWindow());
        EXPECT_TRUE(pumpUntil([&] { return controller->isStartupDone(); }));
        return controller;
    }

    // Each call asks the controller for the screen again. The pump lays the screen out, so the row
    // rectangles that choose() reads are current.
    ptr<UpdateScreen> openUpdateScreen(const ptr<SuperSoaker>& controller)
    {
        const ptr<UpdateScreen> screen = controller->showUpdateScreen();
        window->pump();
        return screen;
    }

    // Picks a row by its release version and clicks its centre: a row from left 100 to right 300
    // is clicked at x 200. If no row matches, ASSERT_NE leaves only this helper, so the calling
    // test goes on after the failure.
    void choose(const UpdateScreen& screen, std::uint32_t version)
    {
        const auto& rows = screen.getRows();
        const auto row = std::find_if(
            rows.begin(), rows.end(), [version](const auto& each) { return each->getRelease().version == version; });
        ASSERT_NE(row, rows.end());
        const Rect bounds = (*row)->getWindowRect();
        const ptr<UI> ui = window->getUI();
        ui->mouseMove((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
        ui->mouseDown(MouseButton::left);
        ui->mouseUp(MouseButton::left);
        window->pump();
    }

    // The release is installed once every task has ended.
    bool waitForRelease(std::uint32_t version)
    {
        return pumpUntil([&] {
            return services.executor->getTasks().empty() && services.repository->getInstalledVersion() == version;
        });
    }

    bool requested(const std::string& package) const
    {
        const std::vector<std::string> targets = services.requestTargets();
        return std::find(targets.begin(), targets.end(), "/files/releases/" + package) != targets.end();
    }

    ControllerServices services;
    ptr<OffscreenWindow> window;
};

TEST_F(UpdateScreenSwitchTest, UpdateThenDowngradeRemovesWhatTheOlderReleaseLacks)
{
    const ptr<SuperSoaker>& controller = start();
    ptr<UpdateScreen> screen = openUpdateScreen(controller);
    EXPECT_EQ(controller->getMode(), InstallerMode::Update);
    ASSERT_EQ(screen->getRows().size(), 2u);
    EXPECT_EQ(screen->getActionButton()->getLabel()->getText(), L"Update");
    // The click switches the mode to Progress at once. The install itself runs on the executor,
    // hence the wait below.
    clickButton(*screen->getActionButton());
    EXPECT_EQ(controller->getMode(), InstallerMode::Progress);
    ASSERT_TRUE(waitForRelease(v2));
    EXPECT_EQ(readFile(installedProductFile("Comp")), "comp 2");
    EXPECT_EQ(readFile(installedProductFile("Verb")), "verb 2");

    // A new visit makes a new screen; 2.0.0 is installed now.
    screen = openUpdateScreen(controller);
    EXPECT_FALSE(screen->getButtonBar()->isVisible());
    EXPECT_FALSE(screen->getMissingProductsWarning()->isExpanded());
    // Choosing v1 while v2 is installed makes the action a downgrade and opens the warning naming
    // the product v1 lacks.
    choose(*screen, v1);
    EXPECT_EQ(screen->getActionButton()->getLabel()->getText(), L"Downgrade");
    EXPECT_TRUE(screen->getMissingProductsWarning()->isExpanded());
    EXPECT_EQ(screen->getMissingProductsWarning()->getLabel()->getText(),
        L"These products are not available in the selected release, and will be uninstalled:\nVerb");

    clickButton(*screen->getActionButton());
    ASSERT_TRUE(waitForRelease(v1));
    // The downgrade fetches the older release's packages. The lacking product is then gone both
    // from the plugin folder and from the repository.
    EXPECT_TRUE(requested("core-1.zip"));
    EXPECT_TRUE(requested("comp-1.zip"));
    EXPECT_EQ(readFile(installedProductFile("Comp")), "comp 1");
    EXPECT_FALSE(fs::exists(vst3Folder() / "Verb.vst3"));
    EXPECT_FALSE(services.repository->findPlugin(L"verb")->isInstalled());
}

TEST_F(UpdateScreenSwitchTest, TheMissingProductsAreNamedAsTheCatalogueWritesThem)
{
    // The served catalogue is edited before start(), so the controller loads the name with its
    // brackets. getPlainText() then shows the name kept as written.
    boost::algorithm::replace_all(
        services.served["/files/releases/index.json"], R"("displayName": "Verb")", R"("displayName": "Verb [x|y]")");
    // 2.0.0 is installed with the product that 1.0.0 lacks.
    writeFile(fs::path(PathLayout::get().dataFolder) / "Tess.core_64", engineFile(v2));
    writeFile(installedProductFile("Verb"), "verb 2");
    const ptr<UpdateScreen> screen = openUpdateScreen(start());
    choose(*screen, v1);
    EXPECT_EQ(screen->getMissingProductsWarning()->getLabel()->getPlainText(),
        L"These products are not available in the selected release, and will be uninstalled:\nVerb [x|y]");
}

TEST_F(UpdateScreenSwitchTest, WithoutTheControllerTheButtonDoesNothing)
{
    ptr<UpdateScreen> screen;
    {
        const ptr<SuperSoaker>& controller = start();
        screen = openUpdateScreen(controller);
        EXPECT_TRUE(screen->getButtonBar()->isVisible());
    }
    services.controller.reset();
    clickButton(*screen->getActionButton());
    // The predicate is never true, so the loop runs to its limit of 300, giving any request the
    // click might start time to appear.
    pumpUntil([] { return false; }, 300);
    EXPECT_FALSE(requested("core-2.zip"));
}

} // namespace
