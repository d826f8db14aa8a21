// A row of the product list: what it shows for its product, how it follows
// the list's properties and its product's events, and its colour level.

#include "sdk/common/ui/DrivenClock.h"

#include "common/engine/PluginRepository.h"
#include "common/screens/ColorLevel.h"
#include "common/screens/PluginItem.h"
#include "common/screens/ToolTip.h"
#include "common/system/ImmediateTaskExecutor.h"
#include "common/system/Utf8.h"
#include "common/ui/FadeContainer.h"
#include "common/ui/Label.h"
#include "common/ui/ListContainer.h"
#include "common/ui/OffscreenWindow.h"
#include "common/ui/ThemeColors.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"

#include "installer/support/PackageFixtures.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// Release 5 holds the engine, a free product and a bank; release 6 adds "verb" and "odd", whose texts
// look like markup.
const char* const catalogue = R"({
  "releases": [
    {"version": 5, "date": 0, "notes": "",
     "plugins": [{"id": "core", "displayName": "Engine", "fileName": "Core", "packageWindows": "core.zip",
                  "formats": ["tessaline"]},
                 {"id": "comp", "displayName": "Comp", "fileName": "Comp", "packageWindows": "comp.zip",
                  "free": "true", "tagLine": "Squeezes gently", "formats": ["vst3"]},
                 {"id": "kit", "displayName": "Kit", "fileName": "Kit", "packageWindows": "kit.zip",
                  "formats": ["bank"]}]},
    {"version": 6, "date": 0, "notes": "",
     "plugins": [{"id": "core", "displayName": "Engine", "fileName": "Core", "packageWindows": "core.zip",
                  "formats": ["tessaline"]},
                 {"id": "verb", "displayName": "Verb", "fileName": "Verb", "packageWindows": "verb.zip",
                  "formats": ["vst3"]},
                 {"id": "odd", "displayName": "Odd [x|y]", "fileName": "Odd", "packageWindows": "odd.zip",
                  "tagLine": "[b|Loud] and clear", "formats": ["vst3"]}]}
  ]
})";

// The engine release the update tests install: "verb" first appears in release 6, so with the
// engine at 5 its row asks for an update, while "comp", already in release 5, does not.
constexpr std::uint32_t release5 = 5;

// A 500 × 60 row at (0, 0) of a 600 × 400 window, for one product of the catalogue.
class PluginItemTest : public testing::Test {
protected:
    // Writes the catalogue into the scratch root and reloads a repository over it, so that every
    // test can look products up by id; the window draws the shared UI at 600 × 400.
    PluginItemTest()
    {
        fs::create_directories(PathLayout::get().dataFolder);
        writeFile(root / "files" / "index.json", catalogue);
        repository = makePtr<PluginRepository>(makePtr<PreparedDataLoader>(root / "files"),
            makePtr<Configuration>(layoutIn(root)), makePtr<Session>(), makePtr<ImmediateTaskExecutor>(),
            makePtr<ErrorHandler>());
        // Without this reload the repository holds no products and findPlugin in show() finds
        // nothing.
        repository->reload();
        window = OffscreenWindow::create(ui, Size { 600, 400 });
    }

    // Builds a fresh row for the product and makes it the row the tests check. An unknown id
    // records a failure but still builds a row with a null product.
    ptr<PluginItem> show(const std::wstring& id)
    {
        const ptr<Plugin> plugin = repository->findPlugin(id);
        EXPECT_TRUE(plugin) << "no product " << toUtf8(id);
        row = makePtr<PluginItem>(plugin, repository);
        row->setFixedSize(500, 60);
        ui->getRoot()->addChild(row);
        // One frame without moving the clock lays the row out and leaves every fade at its
        // starting value.
        frameAfter(0);
        return row;
    }

    // What a finished rescan of the product reports.
    static void setInstalled(Plugin& plugin, std::uint32_t version)
    {
        // The version is set before the event because listeners read installedVersion when they
        // handle it.
        plugin.installedVersion = version;
        plugin.installedChanged.emit(plugin);
    }

    // Marks the engine product as installed at the given release; rows compare their product
    // against it to decide whether it requires an update.
    void installRelease(std::uint32_t version) { setInstalled(*repository->findPlugin(enginePluginId), version); }

    // Fades run on the driven clock, not on the frame step: the clock moves first, then queued
    // events are handled, one 16 ms frame is drawn, and anything that frame queued is handled.
    void frameAfter(std::uint64_t milliseconds)
    {
        clock.advance(milliseconds);
        window->pump();
        window->frame(0.016f);
        window->pump();
    }

    // The install look of the list: dimmed until checked.
    void installMode(bool selectable)
    {
        row->setSelectable(selectable);
        // Checked rows show full colour and unchecked ones 0.35. The first frame starts the fades
        // and the second, a second later, finishes them, since a fade lasts a tenth of a second.
        row->setCheckedLevel(1.0f);
        row->setUncheckedLevel(0.35f);
        frameAfter(0);
        frameAfter(1000);
    }

    void click()
    {
        // (100, 30) lies inside the 500 × 60 row at the origin.
        ui->mouseMove(100, 30);
        ui->mouseDown(MouseButton::left);
        ui->mouseUp(MouseButton::left);
        window->pump();
    }

    // Drives every fade, so a test decides exactly how much time has passed.
    DrivenClock clock;
    fs::path root = makeScratchFolder("rows");
    ptr<PluginRepository> repository;
    ptr<UI> ui = makePtr<UI>();
    ptr<OffscreenWindow> window;
    // The row from the latest show() call.
    ptr<PluginItem> row;
};

TEST_F(PluginItemTest, ShowsTheProductAndStartsUncheckedWithoutMarks)
{
    show(L"comp");
    EXPECT_EQ(row->getNameLabel()->getText(), L"Comp");
    EXPECT_EQ(row->getTagLineLabel()->getText(), L"Squeezes gently");
    EXPECT_TRUE(row->getFreeBadge());
    EXPECT_FALSE(row->isBank());
    EXPECT_FALSE(row->hasMenuPicture()) << "free, but without a menu picture";
    EXPECT_EQ(row->getCheckMark()->currentAlpha(), 0);
    EXPECT_EQ(row->getUpdateMark()->currentAlpha(), 0);
    // The tool tip is the row's last child; a product that is not installed and needs no update
    // gets the plain text.
    EXPECT_EQ(row->getChildren().back(), row->getToolTip());
    EXPECT_EQ(row->getToolTip()->getLabel()->getText(), L"Not installed.");

    show(L"kit");
    EXPECT_TRUE(row->isBank());
    EXPECT_FALSE(row->getFreeBadge());
    EXPECT_EQ(row->getTagLineLabel()->getText(), L"");

    // The catalogue's texts are shown as written.
    show(L"odd");
    // The plain text equals the catalogue string, so the brackets are not read as markup.
    EXPECT_EQ(row->getNameLabel()->getPlainText(), L"Odd [x|y]");
    EXPECT_EQ(row->getTagLineLabel()->getPlainText(), L"[b|Loud] and clear");
}

// The level runs from 0.35 to 1 over 100 ms. After 50 ms it is 0.35 + (1 − 0.35) / 2 = 0.675 and
// the mark's alpha is 0.5; the row paints through a layer until it reaches full colour.
TEST_F(PluginItemTest, CheckingFadesTheMarkAndTheLevelOverATenthOfASecond)
{
    show(L"comp");
    installMode(true);
    ASSERT_FLOAT_EQ(row->currentLevel(), 0.35f);

    row->setChecked(true);
    frameAfter(0);
    frameAfter(50);
    EXPECT_NEAR(row->currentLevel(), 0.675f, 1e-4);
    EXPECT_NEAR(row->getCheckMark()->currentAlpha(), 0.5f, 1e-4);
    EXPECT_TRUE(row->getContentRow()->usesLayerPaint());

    frameAfter(50);
    EXPECT_EQ(row->currentLevel(), 1.0f);
    EXPECT_EQ(row->getCheckMark()->currentAlpha(), 1.0f);
    EXPECT_FALSE(row->getContentRow()->usesLayerPaint()) << "full colour draws without a layer";
}

// Unchecking at 0.675 restarts the fade from that value: the zero-time frame leaves it at 0.675,
// 50 ms later it is (0.675 + 0.35) / 2 = 0.5125, and after 100 ms it is 0.35.
TEST_F(PluginItemTest, ASecondToggleWithinTheFadeStartsFromTheValueReached)
{
    show(L"comp");
    installMode(true);
    row->setChecked(true);
    frameAfter(0);
    frameAfter(50);
    ASSERT_NEAR(row->currentLevel(), 0.675f, 1e-4);

    row->setChecked(false);
    frameAfter(0);
    EXPECT_NEAR(row->currentLevel(), 0.675f, 1e-4);
    frameAfter(50);
    EXPECT_NEAR(row->currentLevel(), (0.675f + 0.35f) / 2, 1e-4);
    frameAfter(50);
    EXPECT_FLOAT_EQ(row->currentLevel(), 0.35f);
    EXPECT_EQ(row->getCheckMark()->getTargetAlpha(), 0);
}

// One row state: the cursor expected over the row, its hover background and how many select
// requests a click emits.
struct SelectableCase {
    const char* name;
    bool selectable;
    SystemMouseCursor cursor;
    Color hovered;
    int requests;
};

class PluginItemSelectableTest : public PluginItemTest, public testing::WithParamInterface<SelectableCase> { };

// The click only asks for selection through selectRequested; the row's checked state stays
// unchanged. Moving the mouse to (550, 300), outside the row, clears the background to 0.
TEST_P(PluginItemSelectableTest, CursorHighlightAndClick)
{
    const SelectableCase& c = GetParam();
    show(L"comp");
    installMode(c.selectable);
    int requests = 0;
    row->selectRequested.connect(row, [&](PluginItem& item) {
        EXPECT_EQ(&item, row.get());
        ++requests;
    });

    click();
    EXPECT_EQ(window->getCursor().getShape(), c.cursor);
    EXPECT_EQ(row->getBackgroundColor(), c.hovered);
    EXPECT_EQ(requests, c.requests);
    EXPECT_FALSE(row->isChecked()) << "the list, not the row, changes the selection";

    ui->mouseMove(550, 300);
    window->pump();
    EXPECT_EQ(row->getBackgroundColor(), 0u);
}

// Each case is named after its name field.
INSTANTIATE_TEST_SUITE_P(Rows, PluginItemSelectableTest,
    testing::Values(SelectableCase { "Selectable", true, SystemMouseCursor::hand, 0x10ffffff, 1 },
        SelectableCase { "NotSelectable", false, SystemMouseCursor::arrow, 0, 0 }),
    [](const testing::TestParamInfo<SelectableCase>& info) { return std::string(info.param.name); });

// One mode of the list, given as the product's installed version and the unchecked level the list
// sets, with the free badge's alpha expected once the fades settle.
struct BadgeCase {
    const char* name;
    std::uint32_t installed;
    float uncheckedLevel;
    float alpha;
};

class PluginItemBadgeTest : public PluginItemTest, public testing::WithParamInterface<BadgeCase> { };

// From the cases, the badge shows only for a product that is not installed under a level of at
// least 0: Install (0.35) and Done (0) show it, Uninstall (−0.35) hides it, and an installed
// version hides it in every mode.
TEST_P(PluginItemBadgeTest, ShowsOnlyWhereTheFreeProductCanBeInstalled)
{
    const BadgeCase& c = GetParam();
    show(L"comp");
    setInstalled(*row->getPlugin(), c.installed);
    row->setUncheckedLevel(c.uncheckedLevel);
    frameAfter(0);
    frameAfter(1000);
    EXPECT_EQ(row->getFreeBadge()->currentAlpha(), c.alpha);
}

INSTANTIATE_TEST_SUITE_P(Modes, PluginItemBadgeTest,
    testing::Values(BadgeCase { "Install", 0, 0.35f, 1 }, BadgeCase { "DoneOrProgress", 0, 0.0f, 1 },
        BadgeCase { "Uninstall", 0, -0.35f, 0 }, BadgeCase { "InstalledInInstall", 0x00010203, 0.35f, 0 },
        BadgeCase { "InstalledInDone", 0x00010203, 0.0f, 0 }),
    [](const testing::TestParamInfo<BadgeCase>& info) { return std::string(info.param.name); });

TEST_F(PluginItemTest, ToolTipAndUpdateMarkFollowTheProductAndTheInstalledRelease)
{
    installRelease(release5);
    show(L"verb");
    frameAfter(1000);
    EXPECT_EQ(row->getUpdateMark()->currentAlpha(), 1);
    EXPECT_EQ(row->getToolTip()->getLabel()->getText(), L"Not installed. (Requires update.)");

    show(L"comp");
    frameAfter(1000);
    EXPECT_EQ(row->getUpdateMark()->currentAlpha(), 0);
    EXPECT_EQ(row->getToolTip()->getLabel()->getText(), L"Not installed.");

    // A rescan after an install reaches the row by itself.
    setInstalled(*row->getPlugin(), 0x00010203);
    // The tool tip changes as soon as the event is handled, with no frame; 0x00010203 is shown as
    // 1.2.3. The badge needs a frame to fade out.
    EXPECT_EQ(row->getToolTip()->getLabel()->getText(), L"Installed version: 1.2.3");
    frameAfter(1000);
    EXPECT_EQ(row->getFreeBadge()->currentAlpha(), 0);
}

// The engine stays at version 0 here, so even "verb" from release 6 shows no update mark.
TEST_F(PluginItemTest, WithoutAnInstalledReleaseNothingNeedsAnUpdate)
{
    show(L"verb");
    frameAfter(1000);
    EXPECT_EQ(row->getUpdateMark()->currentAlpha(), 0);
    EXPECT_EQ(row->getToolTip()->getLabel()->getText(), L"Not installed.");
}

// After the row is dropped and released, the product's events must reach nothing; the test passes
// when emitting them does no harm.
TEST_F(PluginItemTest, ADroppedRowNoLongerFollowsItsProduct)
{
    show(L"comp");
    const ptr<Plugin> plugin = row->getPlugin();
    const weakPtr<PluginItem> dropped = row;
    row->removeFromParent();
    row.reset();
    // The pump lets the UI let go of the row, so the weak pointer expires.
    window->pump();
    ASSERT_TRUE(dropped.expired());
    setInstalled(*plugin, 0x00010203);
    plugin->taskListChanged.emit(*plugin);
}

// A checked level and whether drawing at it needs a layer with a colour filter.
struct LevelCase {
    const char* name;
    float level;
    bool layered;
};

class PluginItemLevelTest : public PluginItemTest, public testing::WithParamInterface<LevelCase> { };

// The filter blends the disabled matrix with identity by the level: red's own weight is d + (1 −
// d) × level, which gives d at 0, 1 at 1 and goes past those ends at −0.35 and 1.35. Index 18 is
// the alpha-to-alpha weight of the 4 × 5 matrix.
TEST_P(PluginItemLevelTest, OnlyFullColourDrawsWithoutTheBlendedMatrix)
{
    const LevelCase& c = GetParam();
    show(L"comp");
    row->setCheckedLevel(c.level);
    row->setChecked(true);
    frameAfter(0);
    frameAfter(1000);
    ASSERT_EQ(row->currentLevel(), c.level);
    ASSERT_EQ(row->getContentRow()->usesLayerPaint(), c.layered);
    if (!c.layered)
        return;
    const ColorMatrix& disabled = disabledColorMatrix();
    const std::optional<ColorMatrix>& filter = row->getContentRow()->getLayerPaint().colorFilter;
    ASSERT_TRUE(filter);
    // Red's own weight runs from the disabled look (0) to identity (1) and on past both.
    EXPECT_NEAR(filter->values[0], disabled.values[0] + (1 - disabled.values[0]) * c.level, 1e-5);
    // The alpha row stays as it is in both matrices.
    EXPECT_EQ(filter->values[18], 1.0f);
}

// The levels are the ones the list sets: full colour when checked, 0.35 unchecked when installing,
// −0.35 when removing, and 0 as the disabled look.
INSTANTIATE_TEST_SUITE_P(Levels, PluginItemLevelTest,
    testing::Values(LevelCase { "Full", 1.0f, false }, LevelCase { "Brighter", 1.35f, true },
        LevelCase { "Install", 0.35f, true }, LevelCase { "Disabled", 0.0f, true },
        LevelCase { "Removal", -0.35f, true }),
    [](const testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

} // namespace
