/*
 * Checks the scroller: wheel scrolling, animated and deferred scroll requests, edge scrolling,
 * content-fitted height, the scrollbar thumb, and the modlet scroller's bar modes. ScrollFixture
 * places a 100-unit scroller over one row and ties a scrollbar to it that spans the same length.
 * The fixture logs each offset the scroller reports through its scrolled signal. The offset is
 * read from the content's leading margin, so scrolling forward makes it negative. Helpers pump
 * update passes until layout settles, and advance the driven clock one frame at a time so
 * animations step forward on a known timeline.
 */
#include "DrivenClock.h"
#include "UiTestTree.h"

#include "common/ui/ModletScroller.h"
#include "common/ui/OffscreenWindow.h"
#include "common/ui/ScrollRequests.h"
#include "common/ui/Scrollbar.h"
#include "common/ui/Scroller.h"

#include <gtest/gtest.h>

#include <vector>

namespace vld {
namespace {

using test::DrivenClock;
using test::UiTestTree;

// A scroller of length 100 at (0, 0) over one row of length rowLength, with a
// bar of length 100 beside it; every change of the rounded offset is logged.
struct ScrollFixture {
    explicit ScrollFixture(float rowLength = 400, Orientation orientation = Orientation::vertical)
    {
        const bool vertical = orientation == Orientation::vertical;
        scroller = makePtr<Scroller>(orientation);
        scroller->setFixedSize(100, 100);
        tree.root->addChild(scroller);
        row = makePtr<UIComponent>();
        // The row is rowLength long along the scroll axis and 100 across it, so with the default
        // of 400 the offset runs from 0 to −300.
        row->setFixedSize(vertical ? 100 : rowLength, vertical ? rowLength : 100);
        scroller->getContent()->addChild(row);
        bar = makePtr<Scrollbar>();
        bar->setOrientation(orientation);
        // The bar takes its thickness itself and spans the scroller's length by its anchors.
        if (vertical) {
            // The 120 margin puts the vertical bar at x 120, clear of the 100-wide scroller; the
            // test that drags the thumb presses at x 125.
            bar->setMarginLeft(120);
            // In the 200-tall root, a bottom margin of 100 makes the bar run from 0 to 100,
            // matching the scroller.
            bar->setMarginTopBottom(0, 100);
        } else {
            bar->setMarginTop(120);
            bar->setMarginLeftRight(0, 100);
        }
        tree.root->addChild(bar);
        bar->setScroller(scroller);
        window = OffscreenWindow::create(tree.ui, Size { 200, 200 });
        // Connected after the first layout, so the log holds only changes made by the tests.
        scroller->scrolled.connect(token, [this](float offset) { log.push_back(offset); });
        settle();
    }

    // Update passes until nothing is left to do.
    void settle()
    {
        // Four passes are enough for every change in these tests to take effect, including a
        // scrollbar that follows a scroller that has just moved.
        for (int i = 0; i < 4; ++i)
            window->pump();
    }
    void frame(std::uint64_t milliseconds)
    {
        clock.advance(milliseconds);
        window->frame(0.015f);
        settle();
    }
    void runFrames()
    {
        // Stops early if the tree has no root; 20 frames of 15 ms each give 300 ms for any
        // animation to finish.
        for (int i = 0; i < 20 && tree.ui->getRoot(); ++i)
            frame(15);
    }
    float offset() const { return scroller->getContent()->getMargins().top; }
    float horizontalOffset() const { return scroller->getContent()->getMargins().left; }
    void wheel(float notches)
    {
        tree.ui->mouseMove(50, 50);
        tree.ui->mouseWheel(Point { 0, notches });
        settle();
    }

    DrivenClock clock;
    UiTestTree tree;
    ptr<Scroller> scroller;
    ptr<UIComponent> row;
    ptr<Scrollbar> bar;
    ptr<OffscreenWindow> window;
    ptr<int> token = makePtr<int>();
    std::vector<float> log;
};

TEST(ScrollerTest, wheelMovesAtOnceAndStopsAtTheEnds)
{
    ScrollFixture fixture;
    fixture.wheel(-1);
    // One notch moves 50 units, with no animation.
    EXPECT_EQ(fixture.offset(), -50);
    fixture.wheel(-20);
    // Twenty notches would reach −1000, but the offset stops at the end: 100 − 400 = −300.
    EXPECT_EQ(fixture.offset(), -300);
    EXPECT_EQ(fixture.scroller->getTargetOffset(), -300);
    // The target stayed at the end, so turning back moves at once.
    fixture.wheel(1);
    EXPECT_EQ(fixture.offset(), -250);
    fixture.wheel(10);
    EXPECT_EQ(fixture.offset(), 0);
    // Each change is logged once, with the value after clamping.
    EXPECT_EQ(fixture.log, (std::vector<float> { -50, -300, -250, 0 }));
}

TEST(ScrollerTest, horizontalScrollerTakesTheVerticalWheel)
{
    ScrollFixture fixture(400, Orientation::horizontal);
    fixture.wheel(-1);
    // The horizontal scroller turns the vertical wheel into horizontal movement, at the same 50
    // units a notch.
    EXPECT_EQ(fixture.horizontalOffset(), -50);
}

// A drag whose payload no component of the fixture accepts.
struct RejectingPayload : MetaModePayload {
    bool hasFilter() const override { return true; }
    bool accepts(const StyleCollection&) const override { return false; }
};

TEST(ScrollerTest, wheelScrollsDuringADragThatItsFilterRejects)
{
    ScrollFixture fixture;
    // A meta mode whose filter rejects every component must not block wheel scrolling.
    fixture.tree.ui->beginMetaMode(makePtr<RejectingPayload>());
    fixture.wheel(-1);
    EXPECT_EQ(fixture.offset(), -50);
    fixture.tree.ui->endMetaMode();
}

TEST(ScrollerTest, shortContentNeverMoves)
{
    // A 60-unit row fits in the 100-unit view, so every request below leaves the offset at 0.
    ScrollFixture fixture(60);
    fixture.wheel(-3);
    fixture.scroller->scrollTo(50);
    fixture.scroller->setScrollOffset(-30, false);
    fixture.settle();
    fixture.runFrames();
    EXPECT_EQ(fixture.offset(), 0);
    EXPECT_EQ(fixture.bar->getThumb()->getVisibility(), Visibility::collapsed);
    fixture.bar->setHideThumbWhenNotNeeded(false);
    fixture.settle();
    EXPECT_EQ(fixture.bar->getThumb()->getVisibility(), Visibility::visible);
    // When shown, the thumb fills the whole bar, since the content does not overflow.
    EXPECT_EQ(fixture.bar->getThumb()->getSize(), fixture.bar->getSize());
}

TEST(ScrollerTest, scrollToAnimatesLinearlyOverItsDuration)
{
    ScrollFixture fixture;
    fixture.wheel(-4);
    ASSERT_EQ(fixture.offset(), -200);
    fixture.log.clear();
    fixture.scroller->scrollTo(0);
    fixture.settle();
    // scrollTo only starts the animation; the offset does not change before a frame runs.
    EXPECT_EQ(fixture.offset(), -200);
    // 37.5 ms in all: 15 ms is 0.4 of the way, 30 ms 0.8, 45 ms the end.
    fixture.frame(15);
    EXPECT_EQ(fixture.offset(), -120);
    fixture.frame(15);
    EXPECT_EQ(fixture.offset(), -40);
    fixture.frame(15);
    EXPECT_EQ(fixture.offset(), 0);
    fixture.frame(15);
    // The fourth frame changes nothing, so the log keeps three entries and no further frame is
    // asked for.
    EXPECT_EQ(fixture.log, (std::vector<float> { -120, -40, 0 }));
    EXPECT_FALSE(fixture.scroller->isFrameRequested());
}

TEST(ScrollerTest, requestsBeforeLayoutRunAfterItAndTheLastWins)
{
    DrivenClock clock;
    UiTestTree tree;
    const auto scroller = makePtr<Scroller>(Orientation::vertical);
    scroller->setFixedSize(100, 100);
    // A duration of 0 makes requests jump to their target with no animation.
    scroller->setScrollDuration(0);
    std::vector<ptr<UIComponent>> rows;
    for (int i = 0; i < 10; ++i) {
        rows.push_back(makePtr<UIComponent>());
        rows.back()->setFixedSize(100, 50);
        rows.back()->setMarginTop(50.0f * static_cast<float>(i));
        scroller->getContent()->addChild(rows.back());
    }
    // Both requests come before the scroller is in the tree; only the later one for row 4 takes
    // effect once layout has run.
    scroller->ensureVisible(rows[9], true, 0);
    scroller->ensureVisible(rows[4], true, 0);
    tree.root->addChild(scroller);
    const auto window = OffscreenWindow::create(tree.ui, Size { 200, 200 });
    for (int i = 0; i < 4; ++i)
        window->pump();
    // Row 4 spans 200..250: its bottom edge comes to the view's end.
    EXPECT_EQ(scroller->getContent()->getMargins().top, -150);

    scroller->ensureRectVisible(Rect { 0, 400, 10, 450 }, false);
    // Of the two requests made between passes, only the last is applied: the view showed 150..250,
    // so it moves up until 10 is at the top, giving −10.
    scroller->ensureRectVisible(Rect { 0, 10, 10, 20 }, false);
    for (int i = 0; i < 4; ++i)
        window->pump();
    EXPECT_EQ(scroller->getContent()->getMargins().top, -10);

    // Longer than the view: the leading edge wins.
    scroller->ensureRectVisible(Rect { 0, 200, 10, 420 }, false);
    for (int i = 0; i < 4; ++i)
        window->pump();
    EXPECT_EQ(scroller->getContent()->getMargins().top, -200);
}

TEST(ScrollerTest, requestEventsReachTheNearestScroller)
{
    ScrollFixture fixture;
    fixture.scroller->setScrollDuration(0);
    RequestScrollEvent scroll;
    scroll.amount = -2;
    // The event starts at the row and bubbles up to the scroller; −2 steps move 2 × 50 = 100
    // units.
    UIComponent::raiseEvent(*fixture.row, scroll);
    fixture.settle();
    EXPECT_TRUE(scroll.handled);
    EXPECT_EQ(fixture.offset(), -100);

    // Inside the edge zone of 12.5 units: half a wheel step towards the top.
    RequestEdgeScrollEvent edge;
    edge.point = Point { 50, 10 };
    UIComponent::raiseEvent(*fixture.row, edge);
    fixture.settle();
    // y 10 is inside the top zone, so the offset moves 25 toward the start: −100 + 25 = −75.
    EXPECT_EQ(fixture.offset(), -75);
    edge.point = Point { 50, 95 };
    // The same event object is raised again, so its handled flag is cleared first.
    edge.handled = false;
    UIComponent::raiseEvent(*fixture.row, edge);
    fixture.settle();
    // y 95 falls in the bottom zone, from 87.5 to 100, and moves the offset 25 back to −100.
    EXPECT_EQ(fixture.offset(), -100);
    edge.point = Point { 50, 50 };
    edge.handled = false;
    UIComponent::raiseEvent(*fixture.row, edge);
    fixture.settle();
    // y 50 is outside both zones, so nothing moves.
    EXPECT_EQ(fixture.offset(), -100);

    // A boundary below the scroller leaves the request to outer scrollers.
    RequestEnsureVisibleEvent reveal;
    reveal.component = fixture.row;
    reveal.boundary = fixture.row;
    UIComponent::raiseEvent(*fixture.row, reveal);
    // The boundary is the row itself, which lies below the scroller, so this scroller does not
    // handle the request.
    EXPECT_FALSE(reveal.handled);
}

TEST(ScrollerTest, edgeZoneIsAtMostSixtyUnits)
{
    ScrollFixture fixture(4000);
    fixture.scroller->setFixedSize(100, 1000);
    fixture.window->setClientSize(Size { 200, 1200 });
    fixture.scroller->setScrollDuration(0);
    fixture.scroller->setScrollOffset(-500, false);
    fixture.settle();
    // In a 1000-unit view the zone is capped at 60: y 70 lies outside and does not scroll, while y
    // 55 lies inside and moves 25.
    for (const auto& [y, expected] : std::vector<std::pair<float, float>> { { 70, -500 }, { 55, -475 } }) {
        RequestEdgeScrollEvent edge;
        edge.point = Point { 50, y };
        UIComponent::raiseEvent(*fixture.row, edge);
        fixture.settle();
        EXPECT_EQ(fixture.offset(), expected) << y;
    }
}

TEST(ScrollerTest, fitContentHeightGrowsUpToTheMaximum)
{
    ScrollFixture fixture(120);
    fixture.scroller->clearFixedSize();
    fixture.scroller->setMaxHeight(300);
    fixture.scroller->setFitContentHeight(true);
    fixture.settle();
    // With fitting on, the minimum height follows the 120-unit row.
    EXPECT_EQ(fixture.scroller->getMinSize().height, 120);
    fixture.row->setFixedHeight(500);
    fixture.settle();
    // A 500-unit row is capped at the maximum of 300.
    EXPECT_EQ(fixture.scroller->getMinSize().height, 300);
    EXPECT_EQ(fixture.scroller->getSize().height, 300);
    fixture.wheel(-10);
    // Ten notches ask for −500, which is clamped to 300 − 500 = −200.
    EXPECT_EQ(fixture.offset(), -200);
}

TEST(ScrollerTest, thumbShowsShareAndDragMovesContentByContentPerBar)
{
    ScrollFixture fixture;
    const ptr<UIComponent>& thumb = fixture.bar->getThumb();
    // The thumb shows the visible share: 100 × 100 / 400 = 25.
    EXPECT_EQ(thumb->getSize().height, 25);
    fixture.wheel(-2);
    // An offset of −100 puts the thumb at 100 × 100 / 400 = 25.
    EXPECT_EQ(thumb->getPosition().y, 25);

    // Press on the thumb and drag it 10 units down: the content moves by 10 × 400 / 100.
    fixture.tree.ui->mouseMove(125, 30);
    fixture.tree.ui->mouseDown(MouseButton::left);
    fixture.tree.ui->mouseMove(125, 40);
    fixture.settle();
    EXPECT_EQ(fixture.offset(), -140);
    fixture.tree.ui->mouseMove(125, 200);
    fixture.settle();
    // Dragging far past the bar clamps the offset at −300.
    EXPECT_EQ(fixture.offset(), -300);
    fixture.tree.ui->mouseUp(MouseButton::left);
    // At the end the thumb sits at 100 − 25 = 75.
    EXPECT_EQ(thumb->getPosition().y, 75);

    // Shrinking the content at the end pulls the offset back to the new end.
    fixture.row->setFixedHeight(250);
    fixture.settle();
    fixture.runFrames();
    // With a 250-unit row the end moves to 100 − 250 = −150.
    EXPECT_EQ(fixture.offset(), -150);
}

TEST(ScrollerTest, modletScrollerBarFollowsItsMode)
{
    UiTestTree tree;
    const auto scroller = makePtr<ModletScroller>(Orientation::vertical);
    scroller->setFixedSize(100, 100);
    tree.root->addChild(scroller);
    const auto window = OffscreenWindow::create(tree.ui, Size { 200, 200 });
    window->pump();
    // Mode 0, the default, shows the bar at the trailing side with its thumb always drawn.
    EXPECT_EQ(scroller->getBar()->getVisibility(), Visibility::visible);
    EXPECT_FALSE(scroller->getBar()->getHideThumbWhenNotNeeded());
    window->pump();
    // The bar is placed against the trailing edge of the 100-wide scroller, one thickness in from
    // it.
    EXPECT_EQ(scroller->getBar()->getPosition().x, 100 - Scrollbar::thickness);
    scroller->setScrollBarMode(ModletScroller::collapsed);
    scroller->setContentFillsViewport(true);
    window->pump();
    // A second pass lets the bar's new visibility reach the layout.
    window->pump();
    EXPECT_EQ(scroller->getBar()->getVisibility(), Visibility::collapsed);
    scroller->setScrollBarMode(ModletScroller::thumbWhenNeeded);
    window->pump();
    EXPECT_EQ(scroller->getBar()->getVisibility(), Visibility::collapsed);
    EXPECT_TRUE(scroller->getBar()->getHideThumbWhenNotNeeded());
    // Content that fills the viewport takes the scroller's 100-unit height.
    EXPECT_EQ(scroller->getContent()->getSize().height, 100);
}

} // namespace
} // namespace vld
