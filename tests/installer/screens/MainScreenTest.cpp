// The product list in an offscreen main window: its groups and their order,
// the layout of each mode, the selection, and the queue an action makes.

#include "installer/support/MainWindowTest.h"
#include "installer/support/ProcessesUsingTheEngine.h"
#include "sdk/common/system/TestTasks.h"
#include "sdk/common/ui/GoldenImage.h"
#include "support/ChildProcess.h"

#include "common/app/UsageTester.h"
#include "common/engine/PluginInstallationTask.h"
#include "common/engine/RightsFirstTask.h"
#include "common/screens/ButtonBar.h"
#include "common/screens/MainScreen.h"
#include "common/screens/PlugContainerWrapper.h"
#include "common/screens/PluginItem.h"
#include "common/screens/UsageTestContainer.h"
#include "common/screens/WarningContainer.h"
#include "common/system/Utf8.h"
#include "common/ui/GridContainer.h"
#include "common/ui/Label.h"
#include "common/ui/ListContainer.h"
#include "common/ui/TextButton.h"
#include "common/ui/UI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

constexpr auto& product = catalogueProduct;

const std::string engine = product("core", "Engine", "tessaline");

// Release 6 is the newest that is not a preview; "old" is only in release 5.
// The AAX format of "lim" is not enabled.
std::string standardCatalogue()
{
    const std::string products = product("comp10", "Comp 10", "vst3") + "," + product("comp9", "Comp 9", "vst3") + ","
        + product("twinA", "Twin", "vst3") + "," + product("twinB", "Twin", "vst3") + ","
        + product("kit", "Kit", "bank") + "," + product("lim", "Lim", "aax");
    return R"({"releases": [
        {"version": 7, "date": 0, "notes": "", "preview": "true", "plugins": [)"
        + engine + "," + products + R"(]},
        {"version": 6, "date": 0, "notes": "", "plugins": [)"
        + engine + "," + products + R"(]},
        {"version": 5, "date": 0, "notes": "", "plugins": [)"
        + engine + "," + products + "," + product("old", "Old", "vst3") + R"(]}]})";
}

std::wstring barText(const MainScreen& screen)
{
    return screen.getButtonBar()->getText();
}

class MainScreenTest : public MainWindowTest {
protected:
    // The window with the list, in install mode.
    void open(const std::string& catalogue = standardCatalogue())
    {
        openController(catalogue);
        screen = controller->getMainScreen();
        // The end of the start-up: the product list in install mode under the top bar.
        controller->goToMain();
        runFrames(*window, clock, 1);
    }

    // The engine, "Comp 9" and "Comp 10" are installed.
    void openWithTwoInstalled()
    {
        open();
        for (const wchar_t* id : { L"core", L"comp10", L"comp9" })
            setInstalled(id, 6);
    }

    ptr<PluginItem> row(const std::wstring& id) const
    {
        for (const ptr<PluginItem>& item : screen->getRows()) {
            if (item->getPlugin()->id == id)
                return item;
        }
        ADD_FAILURE() << "no row for " << toUtf8(id);
        return {};
    }

    // A click with the mouse in the middle of the product's row, long enough
    // after the last one not to make a double click.
    void clickRow(const std::wstring& id)
    {
        clock.advance(1000);
        runFrames(*window, clock, 1);
        const Rect area = row(id)->getWindowRect();
        const ptr<UI>& ui = controller->getUI();
        ui->mouseMove((area.left + area.right) / 2, (area.top + area.bottom) / 2);
        ui->mouseDown(MouseButton::left);
        ui->mouseUp(MouseButton::left);
        // Away again, so that no hover look or tool tip stays behind.
        ui->mouseMove(5, 600);
        window->pump();
    }

    // The product of each submitted task, in the order of submission.
    std::vector<std::wstring> queuedProducts() const
    {
        std::vector<std::wstring> ids;
        for (const ptr<InstallerTask>& task : executor->submitted) {
            for (const ptr<Plugin>& plugin : repository->getPlugins()) {
                const auto& owned = plugin->tasks;
                if (std::find(owned.begin(), owned.end(), task) != owned.end()
                    && (ids.empty() || ids.back() != plugin->id))
                    ids.push_back(plugin->id);
            }
        }
        return ids;
    }

    static std::vector<std::wstring> namesIn(const PlugContainerWrapper& group)
    {
        std::vector<std::wstring> names;
        for (const ptr<UIComponent>& child : group.getGrid()->getChildren())
            names.push_back(static_cast<const PluginItem&>(*child).getPlugin()->displayName);
        return names;
    }

    ptr<MainScreen> screen;
};

TEST_F(MainScreenTest, GroupsHoldTheirRowsInNaturalOrder)
{
    open();
    // Every product has a row, in catalogue order; the engine's is placed nowhere.
    ASSERT_EQ(screen->getRows().size(), 8u);
    EXPECT_EQ(screen->getRows()[0]->getPlugin()->id, L"core");
    EXPECT_FALSE(screen->getRows()[0]->getParent());
    // The later of two equal names stands first.
    EXPECT_EQ(namesIn(*screen->getGroundkitGroup()),
        (std::vector<std::wstring> { L"Comp 9", L"Comp 10", L"Lim", L"Old", L"Twin", L"Twin" }));
    EXPECT_EQ(static_cast<const PluginItem&>(*screen->getGroundkitGroup()->getGrid()->getChildren()[4]).getPlugin()->id,
        L"twinB");
    EXPECT_EQ(namesIn(*screen->getBanksGroup()), std::vector<std::wstring> { L"Kit" });
    EXPECT_EQ(screen->getGroundkitGroup()->getTitle()->getText(), L"Groundkit");
    EXPECT_TRUE(screen->getGroundkitGroup()->isVisible());
    EXPECT_TRUE(screen->getBanksGroup()->isVisible());
    // No product has a menu picture: the premium group takes no room.
    EXPECT_EQ(screen->getPremiumGroup()->getVisibility(), Visibility::collapsed);
    // The premium group has one column; a wider group as many whole cells as fit.
    EXPECT_EQ(screen->getPremiumGroup()->getGrid()->getColumnCount(), 1);
    const PlugContainerWrapper& groundkit = *screen->getGroundkitGroup();
    const int columns = static_cast<int>(groundkit.getSize().width / 217);
    EXPECT_GE(columns, 1);
    EXPECT_EQ(groundkit.getGrid()->getColumnCount(), columns);
    EXPECT_EQ(groundkit.getGrid()->getFixedSize().width, columns * 217.0f);
}

TEST_F(MainScreenTest, OnlyTheEngineLeavesNothingToChoose)
{
    open(R"({"releases": [{"version": 6, "date": 0, "notes": "", "plugins": [)" + engine + "]}]}");
    EXPECT_EQ(screen->getRows().size(), 1u);
    for (const auto& group : { screen->getPremiumGroup(), screen->getGroundkitGroup(), screen->getBanksGroup() })
        EXPECT_EQ(group->getVisibility(), Visibility::collapsed);
    EXPECT_EQ(screen->getButtonBar()->getVisibility(), Visibility::collapsed);
    EXPECT_FALSE(screen->getRemovalButton()->isEnabled());
}

TEST_F(MainScreenTest, SelectingCountsTheProducts)
{
    open();
    EXPECT_TRUE(screen->getSelectionHeader()->isVisible());
    EXPECT_TRUE(screen->getButtonBar()->isVisible());
    EXPECT_EQ(barText(*screen), L"Select products to install.");
    EXPECT_TRUE(screen->getActionButton()->isVisible());
    EXPECT_EQ(screen->getActionButton()->getLabel()->getText(), L"Install");
    EXPECT_FALSE(screen->getActionButton()->isEnabled());
    EXPECT_EQ(screen->getCancelButton()->getVisibility(), Visibility::collapsed);
    // Nothing is installed, so there is nothing to remove.
    EXPECT_TRUE(screen->getRemovalButton()->isVisible());
    EXPECT_FALSE(screen->getRemovalButton()->isEnabled());

    // The AAX format is not enabled: that row cannot be chosen.
    EXPECT_TRUE(row(L"comp9")->isSelectable());
    EXPECT_FALSE(row(L"lim")->isSelectable());
    clickRow(L"lim");
    EXPECT_EQ(barText(*screen), L"Select products to install.");

    clickRow(L"comp9");
    EXPECT_TRUE(row(L"comp9")->isChecked());
    EXPECT_EQ(barText(*screen), L"1 products selected for installation.");
    EXPECT_TRUE(screen->getActionButton()->isEnabled());

    screen->selectAllAvailable();
    EXPECT_EQ(barText(*screen), L"6 products selected for installation.");
    EXPECT_FALSE(row(L"lim")->isChecked());
    screen->clearSelection();
    EXPECT_EQ(barText(*screen), L"Select products to install.");
    EXPECT_FALSE(row(L"comp9")->isChecked());
}

// What each mode shows of the list, the header, the bar, its buttons and the usage warning.
TEST_F(MainScreenTest, EachModeHasItsLayout)
{
    struct Case {
        InstallerMode mode;
        Visibility screen, header, bar, action, cancel, removal;
        bool removalEnabled;
        bool warningSuppressed;
        std::wstring text;
    };
    using V = Visibility;
    const Case cases[] = {
        { InstallerMode::Install, V::visible, V::visible, V::visible, V::visible, V::collapsed, V::visible, true, false,
            L"Select products to install." },
        // The queued task has no words of its own, so the bar keeps the text it had.
        { InstallerMode::Progress, V::visible, V::hidden, V::visible, V::collapsed, V::collapsed, V::hidden, false,
            true, L"Select products to install." },
        { InstallerMode::Uninstall, V::visible, V::visible, V::visible, V::visible, V::visible, V::visible, false,
            false, L"Select products to uninstall." },
        { InstallerMode::Done, V::visible, V::hidden, V::collapsed, V::collapsed, V::collapsed, V::hidden, false, true,
            L"" },
        { InstallerMode::Update, V::collapsed, V::hidden, V::collapsed, V::collapsed, V::collapsed, V::hidden, false,
            true, L"" },
    };
    // A program that uses the engine gives the warning something to say wherever it is not suppressed.
    usageTester = makePtr<UsageTester>(processesUsingTheEngine({ L"Host" }));
    open();
    ASSERT_TRUE(pumpUntil([&] { return !usageTester->usingPrograms().empty(); }));
    setInstalled(L"comp9", 6);
    // The list stays in progress while a task is queued.
    executor->submit(makeTask(TaskState::Succeeded));
    const WarningContainer& warning = *screen->getWarningBlock()->getWarning();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        show(c.mode);
        EXPECT_EQ(controller->getMode(), c.mode);
        EXPECT_EQ(screen->getVisibility(), c.screen);
        EXPECT_EQ(screen->getSelectionHeader()->getVisibility(), c.header);
        EXPECT_EQ(screen->getButtonBar()->getVisibility(), c.bar);
        EXPECT_EQ(screen->getActionButton()->getVisibility(), c.action);
        EXPECT_EQ(screen->getCancelButton()->getVisibility(), c.cancel);
        EXPECT_EQ(screen->getRemovalButton()->getVisibility(), c.removal);
        EXPECT_EQ(screen->getRemovalButton()->isEnabled(), c.removalEnabled);
        EXPECT_EQ(warning.isExpanded(), !c.warningSuppressed);
        EXPECT_EQ(barText(*screen), c.text);
    }
    executor->finishAll();
    // In removal mode only installed products can be chosen.
    show(InstallerMode::Uninstall);
    EXPECT_TRUE(row(L"comp9")->isSelectable());
    EXPECT_FALSE(row(L"comp10")->isSelectable());
    EXPECT_EQ(screen->getActionButton()->getLabel()->getText(), L"Uninstall");
}

TEST_F(MainScreenTest, InstallWithoutEngineInstallsItFirstAtTheNewestRelease)
{
    open();
    setInstalled(L"twinA", 5);
    // Chosen against catalogue order; the queue follows the catalogue.
    clickRow(L"twinB");
    clickRow(L"comp10");
    test::clickButton(*screen->getActionButton());

    EXPECT_EQ(queuedProducts(), (std::vector<std::wstring> { L"core", L"twinA", L"comp10", L"twinB" }));
    // One install, the engine in it: its rights are settled once, before any of its steps.
    const auto settlesRights
        = [](const ptr<InstallerTask>& task) { return dynamic_cast<RightsFirstTask*>(task.get()) != nullptr; };
    EXPECT_TRUE(settlesRights(executor->submitted.front()));
    EXPECT_EQ(std::count_if(executor->submitted.begin(), executor->submitted.end(), settlesRights), 1);
    EXPECT_EQ(controller->getMode(), InstallerMode::Progress);
    EXPECT_TRUE(screen->getSelection().empty());
    EXPECT_EQ(screen->getActionButton()->getVisibility(), Visibility::collapsed);

    // The bar follows the first task while tasks run.
    runFrames(*window, clock, 1);
    EXPECT_TRUE(screen->getButtonBar()->isBusy());
    EXPECT_EQ(barText(*screen), executor->getTasks().front()->getDescription());

    executor->finishAll();
    runFrames(*window, clock, 1);
    EXPECT_EQ(controller->getMode(), InstallerMode::Done);
    EXPECT_FALSE(screen->getButtonBar()->isBusy());
    EXPECT_EQ(barText(*screen), L"Done!");
    EXPECT_TRUE(screen->getActionButton()->isVisible());
    EXPECT_EQ(screen->getActionButton()->getLabel()->getText(), L"Sweet!");

    test::clickButton(*screen->getActionButton());
    EXPECT_EQ(controller->getMode(), InstallerMode::Install);
    EXPECT_EQ(barText(*screen), L"Select products to install.");
}

TEST_F(MainScreenTest, InstallWithEngineQueuesTheSelectionAtTheInstalledRelease)
{
    open();
    setInstalled(L"core", 5);
    clickRow(L"comp9");
    test::clickButton(*screen->getActionButton());
    EXPECT_EQ(queuedProducts(), std::vector<std::wstring> { L"comp9" });
}

TEST_F(MainScreenTest, InstallWithoutReleaseReportsAndStays)
{
    open(R"({"releases": [{"version": 7, "date": 0, "notes": "", "preview": "true", "plugins": [)" + engine + ","
        + product("comp9", "Comp 9", "vst3") + "]}]}");
    std::vector<Severity> reports;
    const ptr<int> token = makePtr<int>();
    errorHandler->errorReported().connect(token, [&](Severity severity, const Error&) { reports.push_back(severity); });
    clickRow(L"comp9");
    test::clickButton(*screen->getActionButton());
    EXPECT_EQ(reports, std::vector<Severity> { Severity::Recoverable });
    EXPECT_TRUE(executor->submitted.empty());
    EXPECT_EQ(controller->getMode(), InstallerMode::Install);
}

TEST_F(MainScreenTest, UninstallingTheLastProductsRemovesTheEngineAfterThem)
{
    openWithTwoInstalled();
    test::clickButton(*screen->getRemovalButton());
    EXPECT_EQ(controller->getMode(), InstallerMode::Uninstall);
    screen->selectAllAvailable();
    EXPECT_EQ(barText(*screen), L"2 products selected for uninstallation.");
    test::clickButton(*screen->getActionButton());
    EXPECT_EQ(queuedProducts(), (std::vector<std::wstring> { L"comp10", L"comp9", L"core" }));
    EXPECT_EQ(controller->getMode(), InstallerMode::Progress);
}

TEST_F(MainScreenTest, UninstallingSomeKeepsTheEngine)
{
    openWithTwoInstalled();
    show(InstallerMode::Uninstall);
    clickRow(L"comp9");
    test::clickButton(*screen->getActionButton());
    EXPECT_EQ(queuedProducts(), std::vector<std::wstring> { L"comp9" });
}

TEST_F(MainScreenTest, CancelLeavesTheRemovalModeWithoutRemoving)
{
    open();
    setInstalled(L"comp9", 6);
    show(InstallerMode::Uninstall);
    clickRow(L"comp9");
    test::clickButton(*screen->getCancelButton());
    EXPECT_EQ(controller->getMode(), InstallerMode::Install);
    EXPECT_TRUE(executor->submitted.empty());
    EXPECT_TRUE(screen->getSelection().empty());
    EXPECT_FALSE(row(L"comp9")->isChecked());
}

TEST_F(MainScreenTest, TasksEndingUnderAnErrorDialogShowNoDoneMessage)
{
    open();
    setInstalled(L"core", 6);
    clickRow(L"comp9");
    test::clickButton(*screen->getActionButton());
    errorHandler->reportError(Severity::Recoverable, Error(L"The package could not be read."));
    executor->finishAll();
    runFrames(*window, clock, 1);
    EXPECT_EQ(controller->getMode(), InstallerMode::Done);
    EXPECT_EQ(screen->getButtonBar()->getVisibility(), Visibility::collapsed);
    EXPECT_NE(barText(*screen), L"Done!");
}

// Any account may write a folder into the configuration file that the
// configuration screen would refuse: the product's step fails naming it, for
// the error dialog to show, before its package is fetched.
TEST_F(MainScreenTest, InstallIntoARelativeFolderFailsItsStepNamingTheFolder)
{
    open();
    configuration->setFormatPath(1, L"vst3");
    setInstalled(L"core", 6);
    clickRow(L"comp9");
    test::clickButton(*screen->getActionButton());

    std::vector<ptr<PluginInstallationTask>> steps;
    for (const ptr<InstallerTask>& task : executor->submitted) {
        const auto step = boost::dynamic_pointer_cast<PluginInstallationTask>(task);
        if (step)
            steps.push_back(step);
        // The install's first step, which fetches, and the product's step.
        if (step || dynamic_cast<RightsFirstTask*>(task.get()))
            task->runToCompletion();
    }
    ASSERT_EQ(steps.size(), 1u);
    for (const FileRequest& request : static_cast<PreparedDataLoader&>(*loader).requests)
        EXPECT_NE(request.localName, L"comp9.zip");
    const Error& error = steps.front()->getError();
    EXPECT_EQ(error.getMessage(), L"Could not install Comp 9.");
    ASSERT_NE(error.getCause(), nullptr);
    EXPECT_EQ(
        error.getCause()->getMessage(), L"Absolute path required, got: '\"vst3\"'. Please check installation folders.");
}

TEST_F(MainScreenTest, ReloadKeepsTheCheckedProductsByTheirId)
{
    open();
    clickRow(L"comp9");
    clickRow(L"twinA");
    const ptr<Plugin> before = repository->findPlugin(L"comp9");

    // The next catalogue drops "twinA": its selection goes with it.
    writeFile(root / "files" / "index.json",
        R"({"releases": [{"version": 6, "date": 0, "notes": "", "plugins": [)" + engine + ","
            + product("comp9", "Comp 9", "vst3") + "," + product("comp10", "Comp 10", "vst3") + "]}]}");
    const ptr<PluginRepository> fresh = makePtr<PluginRepository>(makePtr<PreparedDataLoader>(root / "files"),
        configuration, getSessionSingleton(), makePtr<ImmediateTaskExecutor>(), errorHandler);
    fresh->reload();
    // The same repository announces the new products.
    const_cast<std::vector<ptr<Plugin>>&>(repository->getPlugins()) = fresh->getPlugins();
    repository->loaded.emit(*repository);

    ASSERT_NE(repository->findPlugin(L"comp9"), before);
    EXPECT_TRUE(row(L"comp9")->isChecked());
    EXPECT_FALSE(row(L"comp10")->isChecked());
    EXPECT_EQ(screen->getSelection(), std::set<ptr<Plugin>> { repository->findPlugin(L"comp9") });
    EXPECT_EQ(barText(*screen), L"1 products selected for installation.");

    test::clickButton(*screen->getActionButton());
    EXPECT_EQ(queuedProducts(), (std::vector<std::wstring> { L"core", L"comp9" }));
}

// The main window in the product list's choosing modes, after the fades. (In
// Progress the spinner turns with the real clock, so no picture is stable.)
TEST_F(MainScreenTest, LooksOfTheModes)
{
    openWithTwoInstalled();
    clickRow(L"twinA");
    runFrames(*window, clock, 10);
    expectMatchesReference(window->getBackBuffer(), "product-list-install");

    show(InstallerMode::Uninstall);
    clickRow(L"comp9");
    runFrames(*window, clock, 10);
    expectMatchesReference(window->getBackBuffer(), "product-list-uninstall");
}

// A program that has a file named like the engine's library mapped is named
// in the warning while it runs; another capitalisation is not the engine's.
TEST_F(MainScreenTest, UsageWarningNamesProgramsThatMapTheEngine)
{
    const fs::path folder = makeScratchFolder("mapped");
    writeFile(folder / "Tess.core_64", "engine");
    writeFile(folder / "Tess.Core_64", "other");
    const int capitals = startHelper("module_mapper", { (folder / "Tess.Core_64").string(), "capitals" });
    const int mapper = startHelper("module_mapper", { (folder / "Tess.core_64").string(), "mapper" });
    usageTester = makePtr<UsageTester>();
    open();
    const Label& text = *screen->getWarningBlock()->getWarning()->getLabel();
    // A scan and its pause take about two seconds.
    EXPECT_TRUE(pumpUntil([&] { return text.getText().find(L"mapper") != std::wstring::npos; }, 10000));
    EXPECT_EQ(text.getText().find(L"capitals"), std::wstring::npos);
    EXPECT_TRUE(screen->getWarningBlock()->getWarning()->isExpanded());

    ::kill(mapper, SIGTERM);
    waitForExit(mapper);
    EXPECT_TRUE(pumpUntil([&] { return !screen->getWarningBlock()->getWarning()->isExpanded(); }, 10000));
    ::kill(capitals, SIGTERM);
    waitForExit(capitals);
}

} // namespace
