// The main window on the private X server, driven with synthetic input as a
// user drives it, against the loopback server's small release: install a
// product, leave the removal mode, remove it, and a package that fails.

#include "installer/app/ControllerServices.h"
#include "installer/linux/display/ComponentClick.h"
#include "sdk/linux/ui/XTestInput.h"

#include "common/engine/PluginRepository.h"
#include "common/screens/ButtonBar.h"
#include "common/screens/MainScreen.h"
#include "common/screens/PlugContainerWrapper.h"
#include "common/screens/PluginItem.h"
#include "common/screens/TopBar.h"
#include "common/ui/GridContainer.h"
#include "common/ui/Label.h"
#include "common/ui/TextButton.h"
#include "linux/ui/GtkSession.h"
#include "linux/ui/UIWindowGtk.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>

using namespace vld;
using namespace vld::test;

namespace {

class ProductListWindowTest : public testing::Test {
protected:
    // A later run on the window of this process, on the product list.
    void SetUp() override
    {
        ASSERT_TRUE(ensureGtk());
        ASSERT_TRUE(input.isOpen());
        services.storeConfiguration();
        services.start({}, [](const ptr<UI>&) -> ptr<UIWindow> { return ptr<UIWindow>(new UIWindowGtk); });
        ASSERT_TRUE(pumpUntil([&] { return controller().isStartupDone(); }));
        screen = controller().getMainScreen();
        // Clicks reach the window once the X server shows it at its size and
        // the group has as many columns as fit: the two rows stand side by side.
        ASSERT_TRUE(pumpUntil([&] {
            GdkWindow* native
                = gtk_widget_get_window(static_cast<GtkWidget*>(controller().getMainWindow()->getNativeHandle()));
            return native && gdk_window_is_viewable(native) && rowRect(L"verb").left > rowRect(L"comp").right;
        }));
    }

    void TearDown() override
    {
        if (services.controller)
            services.controller->getMainWindow()->destroy();
        pumpPending();
    }

    SuperSoaker& controller() const { return *services.controller; }

    const PluginItem& row(const std::wstring& id) const
    {
        const auto& rows = screen->getRows();
        return **std::find_if(rows.begin(), rows.end(), [&](const auto& item) { return item->getPlugin()->id == id; });
    }

    Rect rowRect(const std::wstring& id) const { return row(id).getWindowRect(); }

    void click(const UIComponent& component) { clickComponent(input, *controller().getMainWindow(), component); }

    bool barReads(const std::wstring& text) const { return screen->getButtonBar()->getText() == text; }

    bool finishedWith(const std::wstring& text) const
    {
        return controller().getMode() == InstallerMode::Done && barReads(text)
            && screen->getActionButton()->isVisible();
    }

    std::size_t requestIndex(const std::string& target) const
    {
        const std::vector<std::string> targets = services.requestTargets();
        return static_cast<std::size_t>(std::find(targets.begin(), targets.end(), target) - targets.begin());
    }

    ControllerServices services;
    XTestInput input;
    ptr<MainScreen> screen;
};

TEST_F(ProductListWindowTest, InstallThenRemoveAProduct)
{
    // The engine is placed nowhere; the products stand in natural order.
    const auto& grid = screen->getGroundkitGroup()->getGrid()->getChildren();
    ASSERT_EQ(grid.size(), 2u);
    EXPECT_EQ(static_cast<const PluginItem&>(*grid[0]).getPlugin()->id, L"comp");
    EXPECT_EQ(static_cast<const PluginItem&>(*grid[1]).getPlugin()->id, L"verb");
    EXPECT_FALSE(row(L"core").getParent());

    click(row(L"comp"));
    ASSERT_TRUE(pumpUntil([&] { return barReads(L"1 products selected for installation."); }));
    click(*screen->getActionButton());
    ASSERT_TRUE(pumpUntil([&] { return finishedWith(L"Done!"); }));
    EXPECT_EQ(screen->getActionButton()->getLabel()->getText(), L"Sweet!");
    EXPECT_FALSE(controller().isErrorDialogOpen());
    EXPECT_TRUE(services.repository->findPlugin(L"comp")->isInstalled());
    // The engine comes first, at the newest release, then the chosen product.
    EXPECT_LT(requestIndex("/files/releases/core-1.0.0.zip"), requestIndex("/files/releases/comp-1.0.zip"));
    EXPECT_EQ(requestIndex("/files/releases/verb-1.0.zip"), services.requestTargets().size());

    click(*screen->getActionButton());
    ASSERT_TRUE(pumpUntil([&] { return controller().getMode() == InstallerMode::Install; }));

    // "Cancel" leaves the removal mode and removes nothing.
    click(*screen->getRemovalButton());
    ASSERT_TRUE(pumpUntil([&] { return barReads(L"Select products to uninstall."); }));
    EXPECT_TRUE(row(L"comp").isSelectable());
    EXPECT_FALSE(row(L"verb").isSelectable());
    click(row(L"comp"));
    ASSERT_TRUE(pumpUntil([&] { return barReads(L"1 products selected for uninstallation."); }));
    click(*screen->getCancelButton());
    ASSERT_TRUE(pumpUntil([&] { return controller().getMode() == InstallerMode::Install; }));
    EXPECT_TRUE(services.executor->getTasks().empty());
    EXPECT_TRUE(services.repository->findPlugin(L"comp")->isInstalled());

    // The last installed product takes the engine with it.
    click(*screen->getRemovalButton());
    ASSERT_TRUE(pumpUntil([&] { return controller().getMode() == InstallerMode::Uninstall; }));
    click(row(L"comp"));
    ASSERT_TRUE(pumpUntil([&] { return barReads(L"1 products selected for uninstallation."); }));
    click(*screen->getActionButton());
    ASSERT_TRUE(pumpUntil([&] { return finishedWith(L"Done!"); }));
    EXPECT_FALSE(services.repository->findPlugin(L"comp")->isInstalled());
    EXPECT_FALSE(services.repository->findPlugin(L"core")->isInstalled());
}

TEST_F(ProductListWindowTest, FailingPackageEndsWithTheErrorDialog)
{
    services.served.erase("/files/releases/verb-1.0.zip");
    click(row(L"verb"));
    ASSERT_TRUE(pumpUntil([&] { return barReads(L"1 products selected for installation."); }));
    click(*screen->getActionButton());
    ASSERT_TRUE(pumpUntil(
        [&] { return controller().getMode() == InstallerMode::Done && services.executor->getTasks().empty(); }));
    pumpPending();
    EXPECT_TRUE(controller().isErrorDialogOpen());
    EXPECT_FALSE(barReads(L"Done!"));
    EXPECT_FALSE(services.repository->findPlugin(L"verb")->isInstalled());
}

TEST_F(ProductListWindowTest, TopBarTabsLeadToTheirScreens)
{
    const TopBar& bar = *controller().getTopBar();
    // In creation order: "Products", "User", "Update", "Settings", the warning button, "?".
    const std::pair<std::size_t, InstallerMode> tabs[] = {
        { 3, InstallerMode::Settings },
        { 1, InstallerMode::User },
        { 5, InstallerMode::Diagnostics },
        { 0, InstallerMode::Install },
    };
    for (const auto& [index, mode] : tabs) {
        SCOPED_TRACE(static_cast<int>(mode));
        click(*bar.getTabs().at(index));
        EXPECT_TRUE(pumpUntil([&] { return controller().getMode() == mode; }));
        // The tab of the shown mode does not react, but for "Products" in install mode.
        EXPECT_EQ(bar.getTabs().at(index)->isEnabled(), mode == InstallerMode::Install);
    }
}

} // namespace
