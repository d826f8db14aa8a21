// The main window on the private X server, driven with synthetic input as a
// user drives it, against the loopback server's small release: install a
// product, leave the removal mode, remove it, and a package that fails.

#include "installer/linux/display/ProductListOnScreen.h"

#include "common/engine/PluginRepository.h"
#include "common/screens/DiagScreen.h"
#include "common/screens/PlugContainerWrapper.h"
#include "common/screens/ToolTip.h"
#include "common/screens/TopBar.h"
#include "common/ui/GridContainer.h"
#include "common/ui/Label.h"
#include "common/ui/TextButton.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vld;
using namespace vld::test;

namespace {

class ProductListWindowTest : public ProductListOnScreen {
protected:
    std::size_t requestIndex(const std::string& target) const
    {
        const std::vector<std::string> targets = services.requestTargets();
        return static_cast<std::size_t>(std::find(targets.begin(), targets.end(), target) - targets.begin());
    }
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

// The release's plug-in binaries carry its version, as a real install's do;
// the bundle folders around them carry none.
TEST_F(ProductListWindowTest, AnInstalledProductShowsTheVersionOfItsBinary)
{
    click(row(L"comp"));
    ASSERT_TRUE(pumpUntil([&] { return barReads(L"1 products selected for installation."); }));
    click(*screen->getActionButton());
    ASSERT_TRUE(pumpUntil([&] { return finishedWith(L"Done!"); }));

    // The tool tip comes up once the pointer rests on the row.
    pointAtComponent(input, *controller().getMainWindow(), row(L"comp"));
    const ptr<Label>& tip = row(L"comp").getToolTip()->getLabel();
    ASSERT_TRUE(pumpUntil([&] { return tip->getParent() != nullptr; }));
    EXPECT_EQ(tip->getText(), L"Installed version: 1.0.0");

    click(*controller().getTopBar()->getTabs().at(5));
    ASSERT_TRUE(pumpUntil([&] { return controller().getMode() == InstallerMode::Diagnostics; }));
    const std::wstring report = controller().getDiagScreen()->getReportText();
    EXPECT_NE(report.find(L"\n  Comp -  VST3[1.0.0]\n"), std::wstring::npos) << toUtf8(report);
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
