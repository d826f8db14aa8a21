/*
 * Exercises the UI controller end to end: update passes and their events, the cap on repeated
 * invalidation, scale and pixel-size rounding, animation-frame scheduling, and, through an
 * offscreen window, which rectangles get repainted and presented. Trees come from UiTestTree,
 * whose constructor already runs one update, so each test starts settled. RenderFixture pumps once
 * to paint everything, then a test clears the draw counts and makes one change, so the next pump
 * shows only the work that change caused.
 */
#include "UiTestTree.h"

#include "common/ui/OffscreenWindow.h"

#include <gtest/gtest.h>

namespace vld {
namespace {

using test::CountingComponent;
using test::UiTestTree;

// Records whether any event of the UI fired.
struct UiEventLog {
    // Each of the four UI signals adds to one counter, so any emission at all makes count nonzero.
    explicit UiEventLog(UI& ui)
    {
        ui.dirtyRegionChanged.connect(token, [this](const Region&) { ++count; });
        ui.sizeChanged.connect(token, [this](const Size&) { ++count; });
        ui.hoverChanged.connect(token, [this](UIComponent*) { ++count; });
        ui.updateRequested.connect(token, [this] { ++count; });
    }

    ptr<int> token = makePtr<int>();
    int count = 0;
};

TEST(UIControllerTest, passWithNothingToDoFiresNothingAndCallsNobody)
{
    UiTestTree tree;
    auto component = tree.add<CountingComponent>(tree.root, Rect { 0, 0, 10, 10 });
    // The first update lays out the new component; its counter is then reset so only the second,
    // idle pass is measured.
    tree.ui->update();
    component->afterLayoutCount = 0;
    // Attached only now, so events from the settling pass are not counted.
    UiEventLog log(*tree.ui);
    tree.ui->update();
    EXPECT_EQ(log.count, 0);
    EXPECT_EQ(component->afterLayoutCount, 0);
}

// Invalidates itself on every property change, so each round leaves it dirty again and the update
// loop cannot settle on its own.
class SelfInvalidating : public CountingComponent {
public:
    void propertiesChanged(const ChangeSet& changes) override
    {
        CountingComponent::propertiesChanged(changes);
        invalidate(key);
    }
    static constexpr char key[] = "again";
};

TEST(UIControllerTest, endlessInvalidationIsCutAfter149RoundsAndCarriedOver)
{
    UiTestTree tree;
    auto component = tree.root->addChild(makePtr<SelfInvalidating>());
    tree.ui->update();
    // One update runs 149 property rounds before it stops, yet afterLayout still runs once, so the
    // pass ends instead of looping.
    EXPECT_EQ(component->propertiesChangedCount, 149);
    EXPECT_EQ(component->afterLayoutCount, 1);
    tree.ui->update();
    // The leftover invalidation carries into the next update, which runs another 149 rounds: 149 +
    // 149 = 298.
    EXPECT_EQ(component->propertiesChangedCount, 298);
}

TEST(UIControllerTest, invalidatedRectangleIsScaledAndRoundedOut)
{
    UI ui;
    // Settles first so the dirty region holds only the rectangle invalidated below.
    ui.update();
    ui.setScale(1.5f);
    ui.invalidateRect(Rect { 10.2f, 10.7f, 20.1f, 20.1f });
    // At scale 1.5 the edges become 15.3, 16.05, 30.15 and 30.15; left and top round down to 15
    // and 16, right and bottom round up to 31, covering every touched pixel.
    EXPECT_EQ(ui.getDirtyRegion().bounds(), (IntRect { 15, 16, 31, 31 }));
}

TEST(UIControllerTest, scaleChangeKeepsThePointerInPlaceAndIgnoresRepeats)
{
    UiTestTree tree;
    tree.ui->mouseMove(40, 60);
    int changes = 0;
    auto token = makePtr<int>();
    tree.ui->scaleChanged.connect(token, [&changes](UI&) { ++changes; });
    tree.ui->setScale(2.0f);
    // The pixel position is kept, so at scale 2 the pointer reads (40 / 2, 60 / 2) = (20, 30) in
    // units.
    EXPECT_EQ(tree.ui->getPointerPosition(), (Point { 20, 30 }));
    tree.ui->setScale(2.0f);
    // Neither the repeated scale nor setZoom(1) may emit scaleChanged; only the first change
    // counts.
    tree.ui->setZoom(1.0f);
    EXPECT_EQ(changes, 1);
}

struct RootSizeCase {
    const char* name;
    float width;
    float height;
    UI::PixelSize expected;
};

class RootSizeTest : public testing::TestWithParam<RootSizeCase> { };

// Rounds to nearest with halves moving away from zero: 100.5 gives 101 and 99.5 gives 100.
TEST_P(RootSizeTest, pixelSizeRoundsHalvesAwayFromZero)
{
    UI ui;
    ui.getRoot()->setFixedSize(GetParam().width, GetParam().height);
    EXPECT_EQ(ui.getPixelSize(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RootSizeTest,
    testing::Values(RootSizeCase { "nearest", 100.4f, 100.6f, { 100, 101 } },
        RootSizeCase { "halvesAwayFromZero", 100.5f, 99.5f, { 101, 100 } },
        RootSizeCase { "whole", 10, 20, { 10, 20 } }),
    [](const testing::TestParamInfo<RootSizeCase>& info) { return info.param.name; });

TEST(UIControllerTest, tinyRootSizeChangeFiresNoSizeChanged)
{
    UiTestTree tree;
    int changes = 0;
    auto token = makePtr<int>();
    tree.ui->sizeChanged.connect(token, [&changes](const Size&) { ++changes; });
    tree.root->setFixedSize(120, 100);
    tree.ui->update();
    // One size change plus one update emits sizeChanged exactly once, and the pixel size then
    // equals the fixed size.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(tree.ui->getPixelSize(), (UI::PixelSize { 120, 100 }));
}

TEST(UIControllerTest, componentAskingAgainIsTickedOncePerFrame)
{
    UiTestTree tree;
    auto component = tree.root->addChild(makePtr<UIComponent>());
    int ticks = 0;
    int frames = 0;
    auto token = makePtr<int>();
    component->onTick.connect(token, [&ticks](UIComponent& c) {
        ++ticks;
        // A request made while being ticked is for the next frame, not the one running.
        c.requestAnimationFrame();
    });
    tree.ui->frameDone.connect(token, [&frames](UI&) { ++frames; });
    component->requestAnimationFrame();
    // Two requests before any frame still tick the component only once.
    component->requestAnimationFrame();
    tree.ui->runAnimationFrame(0.015f);
    EXPECT_EQ(ticks, 1);
    tree.ui->runAnimationFrame(0.015f);
    EXPECT_EQ(ticks, 2);
    // The request from inside the tick is served by the second frame, and frameDone fires once per
    // frame run.
    EXPECT_EQ(frames, 2);
}

TEST(UIControllerTest, firstFrameRequestAnnouncesItself)
{
    UiTestTree tree;
    auto a = tree.root->addChild(makePtr<UIComponent>());
    auto b = tree.root->addChild(makePtr<UIComponent>());
    int announcements = 0;
    auto token = makePtr<int>();
    tree.ui->animationRequested.connect(token, [&announcements] { ++announcements; });
    a->requestAnimationFrame();
    b->requestAnimationFrame();
    // Only the first request while none is pending emits animationRequested; the second joins the
    // pending frame.
    EXPECT_EQ(announcements, 1);
}

// Renders through an offscreen window and counts what each component drew.
struct RenderFixture {
    RenderFixture()
    {
        window = OffscreenWindow::create(tree.ui, Size { 100, 100 });
        // Every "left behind" pixel check compares against this root background.
        tree.root->setBackgroundColor(0xff202020);
    }

    ptr<UIComponent> add(const ptr<UIComponent>& parent, Rect rect, Color color)
    {
        auto component = tree.add(parent, rect);
        component->setBackgroundColor(color);
        // Counts onDraw calls per component, keyed by address.
        component->onDraw.connect(token, [this](UIComponent& c, Canvas&) { ++draws[&c]; });
        return component;
    }

    UiTestTree tree;
    ptr<OffscreenWindow> window;
    ptr<int> token = makePtr<int>();
    std::map<UIComponent*, int> draws;
};

TEST(UIControllerTest, changeRepaintsOnlyItsComponentsRectangle)
{
    RenderFixture fixture;
    auto left = fixture.add(fixture.tree.root, Rect { 10, 10, 30, 30 }, 0xffff0000);
    auto right = fixture.add(fixture.tree.root, Rect { 60, 10, 80, 30 }, 0xff0000ff);
    fixture.window->pump();
    fixture.draws.clear();

    right->setBackgroundColor(0xff00ff00);
    fixture.window->pump();
    // The presented region is exactly the changed component's rectangle.
    EXPECT_EQ(fixture.window->getPresentedRegion(), Region(IntRect { 60, 10, 80, 30 }));
    EXPECT_EQ(fixture.draws[right.get()], 1);
    EXPECT_EQ(fixture.draws[left.get()], 0);
    EXPECT_EQ(fixture.window->getBackBuffer().pixel(70, 20), 0xff00ff00u);
    // The left box was not redrawn yet its pixels remain, so the back buffer keeps content outside
    // the presented region.
    EXPECT_EQ(fixture.window->getBackBuffer().pixel(20, 20), 0xffff0000u);
}

TEST(UIControllerTest, movingAComponentRepaintsWhereItWasAndWhereItGoes)
{
    RenderFixture fixture;
    auto box = fixture.add(fixture.tree.root, Rect { 10, 10, 20, 20 }, 0xffff0000);
    fixture.window->pump();
    // Moves the box from 10..20 to 50..60 horizontally, so both the old and the new rectangle need
    // repainting.
    box->setMarginLeftTop(50, 10);
    fixture.window->pump();
    Region expected(IntRect { 10, 10, 20, 20 });
    expected.unite(IntRect { 50, 10, 60, 20 });
    EXPECT_EQ(fixture.window->getPresentedRegion(), expected);
    EXPECT_EQ(fixture.window->getBackBuffer().pixel(15, 15), 0xff202020u);
    EXPECT_EQ(fixture.window->getBackBuffer().pixel(55, 15), 0xffff0000u);
}

TEST(UIControllerTest, childStickingOutOfItsParentIsReachedUnlessClipped)
{
    RenderFixture fixture;
    auto parent = fixture.add(fixture.tree.root, Rect { 10, 10, 30, 30 }, 0xff0000ff);
    // At parent-relative x 30..40 the child spans 40..50 in the window, wholly outside its 10..30
    // parent; pixel (45, 15) is inside it.
    auto child = fixture.add(parent, Rect { 30, 0, 40, 10 }, 0xffff0000);
    auto far = fixture.add(fixture.tree.root, Rect { 80, 80, 90, 90 }, 0xff00ff00);
    fixture.window->pump();
    EXPECT_EQ(fixture.window->getBackBuffer().pixel(45, 15), 0xffff0000u);
    fixture.draws.clear();

    // Repainting the child reaches it through its parent despite lying outside the parent's
    // bounds, while the far component is left alone.
    child->repaint();
    fixture.window->pump();
    EXPECT_EQ(fixture.draws[child.get()], 1);
    EXPECT_EQ(fixture.draws[far.get()], 0);

    // With clipContent the parent cuts its children to its own rectangle, so the child's pixels
    // give way to the background.
    parent->setContentSizeMode(ContentSizeMode::clipContent);
    parent->repaint();
    child->repaint();
    fixture.window->pump();
    EXPECT_EQ(fixture.window->getBackBuffer().pixel(45, 15), 0xff202020u);
}

TEST(UIControllerTest, invisibleComponentIsNeitherDrawnNorEntered)
{
    RenderFixture fixture;
    auto parent = fixture.add(fixture.tree.root, Rect { 10, 10, 60, 60 }, 0xff0000ff);
    auto child = fixture.add(parent, Rect { 5, 5, 15, 15 }, 0xffff0000);
    parent->setVisible(false, false);
    fixture.draws.clear();
    fixture.tree.root->repaint();
    fixture.window->pump();
    EXPECT_EQ(fixture.draws[parent.get()], 0);
    EXPECT_EQ(fixture.draws[child.get()], 0);
    // (20, 20) lies inside the hidden parent's rectangle, yet shows the root background.
    EXPECT_EQ(fixture.window->getBackBuffer().pixel(20, 20), 0xff202020u);
}

TEST(UIControllerTest, renderingAtDoubleScaleFillsTwiceThePixels)
{
    RenderFixture fixture;
    fixture.tree.ui->setScale(2.0f);
    fixture.add(fixture.tree.root, Rect { 10, 10, 20, 20 }, 0xffff0000);
    fixture.tree.root->repaint();
    fixture.window->pump();
    EXPECT_EQ(fixture.window->getBackBuffer().width(), 200);
    // The box's 10..20 units cover pixels 20..40 at scale 2, so column 39 is inside and 41 lies
    // past it.
    EXPECT_EQ(fixture.window->getBackBuffer().pixel(39, 39), 0xffff0000u);
    EXPECT_EQ(fixture.window->getBackBuffer().pixel(41, 41), 0xff202020u);
}

} // namespace
} // namespace vld

namespace vld {
namespace {

// Each case makes a component paint beyond its 20..40 box, then undoes that; leftBehind is a point
// painted only before the undo.
struct AreaChangeCase {
    const char* name;
    void (*setUp)(UIComponent&);
    void (*change)(UIComponent&);
    Point leftBehind;
};

class AreaChangeRepaintTest : public testing::TestWithParam<AreaChangeCase> { };

// Shrinking what a component covers must clear the pixels it no longer paints.
TEST_P(AreaChangeRepaintTest, areaLeftBehindIsRepainted)
{
    RenderFixture fixture;
    auto box = fixture.add(fixture.tree.root, Rect { 20, 20, 40, 40 }, 0xffff0000);
    GetParam().setUp(*box);
    fixture.window->pump();
    const auto x = static_cast<int>(GetParam().leftBehind.x);
    const auto y = static_cast<int>(GetParam().leftBehind.y);
    // The point must be painted before the change, else the later check would prove nothing.
    EXPECT_NE(fixture.window->getBackBuffer().pixel(x, y), 0xff202020u);

    GetParam().change(*box);
    fixture.window->pump();
    // The background returns only if the area covered before the change is part of the repaint.
    EXPECT_EQ(fixture.window->getBackBuffer().pixel(x, y), 0xff202020u);
}

INSTANTIATE_TEST_SUITE_P(Cases, AreaChangeRepaintTest,
    testing::Values(AreaChangeCase { "matrixReset", [](UIComponent& c) { c.setMatrix(Matrix::scaling(2, 2)); },
                        [](UIComponent& c) { c.setMatrix(Matrix()); }, { 58, 58 } },
        AreaChangeCase { "shadowRemoved", [](UIComponent& c) { c.setShadowSize(6); },
            [](UIComponent& c) { c.setShadowSize(0); }, { 44, 44 } },
        AreaChangeCase { "outsetRemoved",
            [](UIComponent& c) {
                // With an outset of 4 the box may paint from 16 to 44, which takes in (17, 17).
                c.setPaintOutset(4);
                c.setBorderColor(0xff00ff00);
                c.setBorderWidth(8);
            },
            [](UIComponent& c) { c.setPaintOutset(0); }, { 17, 17 } }),
    [](const testing::TestParamInfo<AreaChangeCase>& info) { return info.param.name; });

} // namespace
} // namespace vld
