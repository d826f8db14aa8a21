// What the screens ask of the controller, off screen against a loopback
// server: one screen at a time, the mode event, and moving the installed
// products when the settings change.

#include "installer/app/ControllerServices.h"
#include "sdk/common/system/TestTasks.h"

#include "common/screens/ConfigurationScreen.h"
#include "common/screens/DiagScreen.h"
#include "common/screens/ErrorDialog.h"
#include "common/screens/FixScreen.h"
#include "common/screens/UpdateScreen.h"
#include "common/screens/UserScreen.h"
#include "common/ui/Label.h"
#include "support/FileContent.h"
#include "support/TemporaryRoot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vld;

namespace {

namespace fs = boost::filesystem;

constexpr std::uint32_t demoRelease = 65536;

class ControllerOperationsTest : public testing::Test {
protected:
    ControllerOperationsTest() { fs::remove_all(newVst3Folder); }

    // A later run that has reached the product list.
    const ptr<SuperSoaker>& startLaterRun()
    {
        services.storeConfiguration();
        const ptr<SuperSoaker>& controller = services.start();
        EXPECT_TRUE(test::pumpUntil([&] { return controller->isStartupDone(); }));
        controller->modeChanged().connect(token, [this](InstallerMode mode) { modes.push_back(mode); });
        return controller;
    }

    bool tasksEnded() const
    {
        for (const ptr<Plugin>& plugin : services.repository->getPlugins()) {
            if (plugin->hasTasks())
                return false;
        }
        return true;
    }

    // The release with every product of it, installed into the default folders.
    void installDemoRelease(SuperSoaker& controller)
    {
        controller.switchRelease(demoRelease);
        ASSERT_TRUE(
            test::pumpUntil([&] { return tasksEnded() && services.repository->findPlugin(L"verb")->isInstalled(); }));
        ASSERT_TRUE(fs::exists(vst3Folder / "Verb.vst3/Contents/x86_64-linux/Verb.so"));
    }

    Configuration withVst3Folder(const fs::path& folder) const
    {
        Configuration applied = *services.configuration;
        applied.setFormatPath(1, folder.wstring());
        return applied;
    }

    test::ControllerServices services;
    const fs::path vst3Folder = PathLayout::get().vst3Folder() / "Vostrelind";
    const fs::path newVst3Folder = test::processRoot().path() / "opt/vst3";
    std::vector<InstallerMode> modes;
    ptr<int> token = makePtr<int>();
};

TEST_F(ControllerOperationsTest, OneServiceScreenAtATime)
{
    const ptr<SuperSoaker>& controller = startLaterRun();
    const ptr<UIComponent>& content = controller->getContent();

    const ptr<UserScreen> user = controller->showUserScreen();
    EXPECT_EQ(controller->getMode(), InstallerMode::User);
    EXPECT_EQ(user->getParent(), content);
    EXPECT_EQ(user->getMargins().top, 0);
    // The tab of the screen that is shown changes nothing.
    EXPECT_EQ(controller->showUserScreen(), user);
    EXPECT_EQ(modes, (std::vector<InstallerMode> { InstallerMode::User }));

    const ptr<DiagScreen> diag = controller->showDiagScreen();
    EXPECT_FALSE(controller->getUserScreen());
    EXPECT_FALSE(user->getParent());
    EXPECT_EQ(diag->getParent(), content);

    // The mode that is shown: no event, and its screen stays.
    controller->showScreen(InstallerMode::Diagnostics);
    EXPECT_EQ(controller->getDiagScreen(), diag);
    EXPECT_EQ(modes, (std::vector<InstallerMode> { InstallerMode::User, InstallerMode::Diagnostics }));

    controller->showConfigurationScreen(false);
    controller->showUpdateScreen();
    EXPECT_FALSE(controller->getConfigurationScreen());
    EXPECT_FALSE(controller->getDiagScreen());
    controller->showScreen(InstallerMode::Install);
    EXPECT_FALSE(controller->getUpdateScreen());
    // The product list alone is left in the content area.
    EXPECT_EQ(content->getChildren().size(), 1u);
    EXPECT_EQ(modes,
        (std::vector<InstallerMode> { InstallerMode::User, InstallerMode::Diagnostics, InstallerMode::Settings,
            InstallerMode::Update, InstallerMode::Install }));
}

// Leaving Progress scans for issues afresh; entering it does not. A task
// held at a gate keeps the product list from leaving Progress by itself.
TEST_F(ControllerOperationsTest, LeavingProgressScansAgain)
{
    const ptr<SuperSoaker>& controller = startLaterRun();
    // The worker still holds the gate's lock for a moment after it opens, so
    // the task shares the gate instead of borrowing it from this frame.
    const auto gate = std::make_shared<test::Gate>();
    const auto held = makePtr<test::FunctionTask>([gate](test::FunctionTask&) {
        gate->wait();
        return TaskState::Succeeded;
    });
    services.executor->submit(held);
    FixScreen::issueScanDone = false;
    controller->showScreen(InstallerMode::Progress);
    EXPECT_FALSE(FixScreen::issueScanDone);
    gate->open();
    ASSERT_TRUE(test::pumpUntil([&] { return hasEnded(held->getState()); }));
    controller->showScreen(InstallerMode::Done);
    EXPECT_TRUE(FixScreen::issueScanDone);
}

TEST_F(ControllerOperationsTest, ProductsOfAReleaseAndTheEngine)
{
    const ptr<SuperSoaker>& controller = startLaterRun();
    std::vector<std::wstring> ids;
    for (const ptr<Plugin>& plugin : controller->pluginsInRelease(demoRelease))
        ids.push_back(plugin->id);
    // Nothing installed: every product of the release is new in it.
    EXPECT_EQ(ids, (std::vector<std::wstring> { L"core", L"comp", L"verb" }));
    EXPECT_TRUE(controller->pluginsMissingFromRelease(demoRelease).empty());

    installDemoRelease(*controller);
    EXPECT_EQ(controller->getMode(), InstallerMode::Progress);
    EXPECT_EQ(services.repository->getInstalledVersion(), demoRelease);
    // A release that lacks them all.
    EXPECT_EQ(controller->pluginsMissingFromRelease(demoRelease + 1).size(), 3u);
    EXPECT_TRUE(controller->pluginsInRelease(demoRelease + 1).empty());

    EXPECT_TRUE(controller->uninstallEngine());
    ASSERT_TRUE(test::pumpUntil([&] { return tasksEnded(); }));
    EXPECT_EQ(services.repository->getInstalledVersion(), 0u);
}

TEST_F(ControllerOperationsTest, ChangedVst3FolderMovesTheInstalledProducts)
{
    const ptr<SuperSoaker>& controller = startLaterRun();
    installDemoRelease(*controller);
    controller->showScreen(InstallerMode::Done);

    controller->onConfigurationChanged(withVst3Folder(newVst3Folder));
    EXPECT_EQ(controller->getMode(), InstallerMode::Progress);
    ASSERT_TRUE(test::pumpUntil(
        [&] { return tasksEnded() && fs::exists(newVst3Folder / "Verb.vst3/Contents/x86_64-linux/Verb.so"); }));
    EXPECT_FALSE(fs::exists(vst3Folder / "Verb.vst3"));
    EXPECT_FALSE(fs::exists(vst3Folder / "Comp.vst3"));
    EXPECT_EQ(test::readFile(newVst3Folder / "Comp.vst3/Contents/x86_64-linux/Comp.so"), test::demoProductFile("Comp"));
    EXPECT_EQ(Configuration::load(services.configurationPath()).findFormat(1)->folder, newVst3Folder.wstring());
    for (const wchar_t* id : { L"comp", L"verb" })
        EXPECT_TRUE(services.repository->findPlugin(id)->isInstalled()) << toUtf8(id);
    EXPECT_FALSE(controller->isErrorDialogOpen());
}

// Settings that leave the folders as they are, or a machine without the
// engine: the configuration is stored and nothing is removed or installed.
TEST_F(ControllerOperationsTest, ChangesThatMoveNothing)
{
    const ptr<SuperSoaker>& controller = startLaterRun();
    Configuration startMenuOnly = *services.configuration;
    startMenuOnly.startMenu = false;
    controller->onConfigurationChanged(startMenuOnly);
    EXPECT_FALSE(Configuration::load(services.configurationPath()).startMenu);

    // Nothing installed yet: a new folder is only written down.
    controller->onConfigurationChanged(withVst3Folder(newVst3Folder));
    EXPECT_EQ(Configuration::load(services.configurationPath()).findFormat(1)->folder, newVst3Folder.wstring());

    EXPECT_TRUE(tasksEnded());
    EXPECT_TRUE(services.executor->getTasks().empty());
    EXPECT_EQ(controller->getMode(), InstallerMode::Install);
    EXPECT_TRUE(modes.empty());
}

// Root writes through any permission; a folder in the file's place refuses
// every writer. Nothing may move to folders the next run would not know.
TEST_F(ControllerOperationsTest, UnwritableConfigurationMovesNothing)
{
    const ptr<SuperSoaker>& controller = startLaterRun();
    installDemoRelease(*controller);
    controller->showScreen(InstallerMode::Done);
    fs::remove(services.configurationPath());
    fs::create_directories(fs::path(services.configurationPath()) / "in-the-way");
    const Configuration before = *services.configuration;

    controller->onConfigurationChanged(withVst3Folder(newVst3Folder));
    test::pumpPending();
    ASSERT_TRUE(controller->isErrorDialogOpen());
    EXPECT_TRUE(controller->getErrorDialog()->getMessage()->getText().starts_with(L"Could not save the settings."));
    EXPECT_EQ(controller->getMode(), InstallerMode::Done);
    EXPECT_TRUE(tasksEnded());
    EXPECT_TRUE(fs::exists(vst3Folder / "Verb.vst3/Contents/x86_64-linux/Verb.so"));
    EXPECT_FALSE(fs::exists(newVst3Folder));
    EXPECT_EQ(services.configuration->findFormat(1)->folder, before.findFormat(1)->folder);
    EXPECT_TRUE(services.configuration->stored);
}

// The first run's settings: a failed write leaves the run unstored, so the
// screen stays and the next start asks again.
TEST_F(ControllerOperationsTest, FailedFirstSaveKeepsTheConfigurationUnstored)
{
    const ptr<SuperSoaker>& controller = services.start();
    fs::create_directories(fs::path(services.configurationPath()) / "in-the-way");
    Configuration applied = withVst3Folder(newVst3Folder);
    applied.stored = true;

    controller->saveConfiguration(applied);
    EXPECT_TRUE(controller->isErrorDialogOpen());
    EXPECT_FALSE(services.configuration->stored);
    EXPECT_NE(services.configuration->findFormat(1)->folder, newVst3Folder.wstring());

    fs::remove_all(services.configurationPath());
    controller->saveConfiguration(applied);
    EXPECT_TRUE(services.configuration->stored);
    EXPECT_EQ(Configuration::load(services.configurationPath()).findFormat(1)->folder, newVst3Folder.wstring());
}

} // namespace
