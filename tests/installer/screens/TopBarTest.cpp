// The top bar of the main window: which tab is marked and which can be used
// in each mode, the update badge, the warning button and the clicks.

#include "installer/support/MainWindowTest.h"
#include "sdk/common/ui/GoldenImage.h"

#include "common/screens/FixScreen.h"
#include "common/screens/TopBar.h"
#include "common/ui/TextButton.h"
#include "common/ui/ThemeColors.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"

#include <gtest/gtest.h>

using namespace vld;
using namespace vld::test;

namespace {

std::string release(int version, bool preview)
{
    // Builds one catalogue release with the engine product "core" and a second product "comp"; the
    // version is the plain number given, not a packed one.
    return R"({"version": )" + std::to_string(version) + R"(, "date": 0, "notes": "", "preview": ")"
        + (preview ? "true" : "false") + R"(", "plugins": [)" + catalogueProduct("core", "Engine", "tessaline") + ","
        + catalogueProduct("comp", "Comp", "vst3") + "]}";
}

// Release 7 is a preview; 6 is the newest that is not.
const std::string catalogue
    = R"({"releases": [)" + release(7, true) + "," + release(6, false) + "," + release(5, false) + "]}";

// The order matches the indexes of getTabs() and the order of each case's enabled list below.
enum Tab { products, user, update, settings, warning, help };

class TopBarTest : public MainWindowTest {
protected:
    // Loads the catalogue into the controller and keeps its top bar for the helpers below.
    void open(const std::string& catalogueText = catalogue)
    {
        openController(catalogueText);
        bar = controller->getTopBar();
    }

    // Leaves the start-up and runs one frame, after which the bar shows and its tabs react.
    void finishStartup()
    {
        controller->goToMain();
        runFrames(*window, clock, 1);
    }

    // A changed installed version does not reach the bar by itself here; refresh() recomputes its
    // tabs and badge.
    void setInstalledAndRefresh(const std::wstring& id, std::uint32_t version)
    {
        setInstalled(id, version);
        bar->refresh();
    }

    const TextButton& tab(Tab which) const { return *bar->getTabs().at(which); }

    bool isMarked(Tab which) const
    {
        // A tab counts as marked only if its styles contain a DisabledColorMatrix and that matrix
        // equals a default-constructed ColorMatrix.
        return tab(which).getStyles().find<styles::DisabledColorMatrix>()
            && tab(which).readStyle<styles::DisabledColorMatrix>() == ColorMatrix {};
    }

    ptr<TopBar> bar;
};

TEST_F(TopBarTest, HiddenButKeepingItsPlaceUntilTheStartupIsDone)
{
    open();
    show(InstallerMode::Settings);
    EXPECT_EQ(bar->getVisibility(), Visibility::hidden);
    // Hidden, not collapsed, so the bar still takes its 54 px of height and the screens below it
    // do not move once it appears.
    EXPECT_EQ(bar->getSize().height, 54);
    // During the start-up not even the settings tab reacts.
    EXPECT_FALSE(tab(settings).isEnabled());
    finishStartup();
    EXPECT_TRUE(bar->isVisible());
    // The full uninstall hides the bar again after the start-up is done.
    show(InstallerMode::FullUninstall);
    EXPECT_EQ(bar->getVisibility(), Visibility::hidden);
}

// The marked tab and the tabs that react, by mode.
TEST_F(TopBarTest, MarksTheTabOfTheModeAndDisablesWhatMayNotBeUsed)
{
    struct Case {
        InstallerMode mode;
        int marked; // -1: none
        std::vector<bool> enabled; // products, user, update, settings, warning, help
    };
    const Case cases[] = {
        { InstallerMode::Install, products, { true, true, true, true, true, true } },
        { InstallerMode::Done, products, { true, true, true, true, true, true } },
        { InstallerMode::Uninstall, products, { false, true, true, true, true, true } },
        { InstallerMode::Update, update, { true, true, false, true, true, true } },
        { InstallerMode::Settings, settings, { true, true, true, false, true, true } },
        { InstallerMode::User, user, { true, false, true, true, true, true } },
        { InstallerMode::Diagnostics, help, { true, true, true, true, true, false } },
        { InstallerMode::Fix, warning, { true, true, true, true, false, true } },
        { InstallerMode::Progress, -1, { false, false, false, false, false, false } },
    };
    open();
    finishStartup();
    // With core at 6 there is something to update, so the update tab's enabled state depends only
    // on the mode.
    setInstalledAndRefresh(L"core", 6);
    const Color alert = bar->readStyle<styles::AlertColor>();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // The product list leaves Progress at once while no task runs.
        if (c.mode == InstallerMode::Progress)
            controller->installEngine(6);
        show(c.mode);
        for (int i = products; i <= help; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(isMarked(Tab(i)), i == c.marked);
            EXPECT_EQ(tab(Tab(i)).isEnabled(), c.enabled[static_cast<std::size_t>(i)]);
            const Color background = tab(Tab(i)).readStyle<TextButton::BackgroundColor>();
            // The warning button keeps the alert colour, also while marked.
            EXPECT_EQ(background, i == warning ? alert : i == c.marked ? 0xff222222 : 0x00000000);
        }
    }
}

TEST_F(TopBarTest, UpdateBadgeShowsWhileANewerReleaseExists)
{
    open();
    finishStartup();
    // Nothing installed: nothing to update.
    EXPECT_FALSE(tab(update).isEnabled());
    EXPECT_EQ(bar->getUpdateBadge()->getVisibility(), Visibility::hidden);
    // Core at 5 with a newer release 6 that is not a preview: the update tab is usable and the
    // badge shows.
    setInstalledAndRefresh(L"core", 5);
    EXPECT_TRUE(tab(update).isEnabled());
    EXPECT_TRUE(bar->getUpdateBadge()->isVisible());
    // A newer preview is no reason for the badge.
    setInstalledAndRefresh(L"core", 6);
    EXPECT_EQ(bar->getUpdateBadge()->getVisibility(), Visibility::hidden);
    // With the preview 7 itself installed, the badge shows.
    setInstalledAndRefresh(L"core", 7);
    EXPECT_TRUE(bar->getUpdateBadge()->isVisible());
    // An installed product without the engine counts as something to update.
    setInstalledAndRefresh(L"core", 0);
    // Core reset to 0 and comp at 5: an installed product is enough even when the engine is
    // absent.
    setInstalledAndRefresh(L"comp", 5);
    EXPECT_TRUE(tab(update).isEnabled());
    EXPECT_TRUE(bar->getUpdateBadge()->isVisible());
}

TEST_F(TopBarTest, NoBadgeWithoutAReleaseThatIsNotAPreview)
{
    // Only preview 7 in the catalogue: core at 5 can still be updated, but the badge stays hidden.
    open(R"({"releases": [)" + release(7, true) + "]}");
    finishStartup();
    setInstalledAndRefresh(L"core", 5);
    EXPECT_TRUE(tab(update).isEnabled());
    EXPECT_EQ(bar->getUpdateBadge()->getVisibility(), Visibility::hidden);
}

TEST_F(TopBarTest, CatalogueLoadRefreshesTheBadge)
{
    open();
    finishStartup();
    Plugin& engine = *repository->findPlugin(L"core");
    engine.installedVersion = 5;
    // Announcing the change on the plugin alone leaves the badge as it was; only the repository's
    // loaded signal makes the bar recompute it.
    engine.installedChanged.emit(engine);
    EXPECT_EQ(bar->getUpdateBadge()->getVisibility(), Visibility::hidden);
    repository->loaded.emit(*repository);
    EXPECT_TRUE(bar->getUpdateBadge()->isVisible());
}

TEST_F(TopBarTest, WarningButtonShowsWhileTheScanFoundSomething)
{
    open();
    finishStartup();
    // Collapsed rather than hidden while the scan found nothing, so the button takes no room in
    // the bar.
    EXPECT_EQ(bar->getWarningButton()->getVisibility(), Visibility::collapsed);
    // The scan result is a static list on the fix screen; refresh() is what makes the bar read it
    // again.
    FixScreen::oldBundleFiles = { L"/old/bundle/file" };
    bar->refresh();
    EXPECT_TRUE(bar->getWarningButton()->isVisible());
    EXPECT_EQ(bar->getWarningButton()->getIconName(), L"icons/warning.vec");
}

// The update screen's tab marked, the badge on it and the warning button shown.
TEST_F(TopBarTest, Looks)
{
    open();
    finishStartup();
    setInstalledAndRefresh(L"core", 5);
    FixScreen::oldBundleFiles = { L"/old/bundle/file" };
    show(InstallerMode::Update);
    // Ten frames let the mode change and badge finish animating before the back buffer is compared
    // with the stored reference image.
    runFrames(*window, clock, 10);
    expectMatchesReference(window->getBackBuffer(), "top-bar-update");
}

TEST_F(TopBarTest, EachTabLeadsToItsMode)
{
    const std::pair<Tab, InstallerMode> cases[] = {
        { user, InstallerMode::User },
        { update, InstallerMode::Update },
        { settings, InstallerMode::Settings },
        { help, InstallerMode::Diagnostics },
        { warning, InstallerMode::Fix },
        { products, InstallerMode::Install },
    };
    open();
    finishStartup();
    // Core at 6 keeps the update tab enabled, so every click in the list can reach its mode.
    setInstalledAndRefresh(L"core", 6);
    for (const auto& [which, mode] : cases) {
        SCOPED_TRACE(static_cast<int>(mode));
        // The products tab comes last because the install mode's own tab is disabled nowhere else,
        // and each click starts from the mode the previous click reached.
        test::clickButton(*bar->getTabs().at(which));
        runFrames(*window, clock, 1);
        EXPECT_EQ(controller->getMode(), mode);
        EXPECT_TRUE(isMarked(which));
    }
}

} // namespace
