/*
 * Tests ClickHandler and HoverHandler attached to a component inside small trees built with
 * UiTestTree. It covers the order of their notifications, the drag threshold, which buttons start
 * a press, taking and releasing the mouse capture, events from descendants, detaching or
 * destroying a handler in the middle of a press, and hover tracking. ClickFixture logs each
 * notification by name, and a notification caused by a capture loss is tagged "(lost)", so tests
 * compare whole sequences.
 */
#include "UiTestTree.h"

#include "common/ui/ClickHandler.h"
#include "common/ui/HoverHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vld {
namespace {

using test::UiTestTree;

// root (100 × 100) > box (10, 10, 60, 60) > child (20, 20, 40, 40 within box);
// a ClickHandler on box whose notifications are logged in order (the
// handler's own reactions, such as onDown, run before later listeners).
struct ClickFixture {
    ClickFixture()
    {
        box = tree.add(tree.root, Rect { 10, 10, 60, 60 });
        child = tree.add(box, Rect { 20, 20, 40, 40 });
        tree.ui->update();
        handler.attach(box);
        // Builds one logging closure per notification name; each closure checks the event type to
        // decide on the "(lost)" tag.
        const auto record = [this](const std::string& name) {
            return [this, name](DragHandler&, MouseEvent& event) {
                log.push_back(name + (event.type == MouseEventType::captureLost ? "(lost)" : ""));
            };
        };
        handler.onPress.connect(token, record("press"));
        handler.onRelease.connect(token, record("release"));
        handler.onDragStart.connect(token, record("dragStart"));
        handler.onDrag.connect(token, record("drag"));
        handler.onDown.connect(
            token, [this](UIComponent&, MouseEvent&) { log.push_back(handler.isDown() ? "down" : "up"); });
        handler.onClick.connect(token, [this](UIComponent&, MouseEvent&) { log.push_back("click"); });
    }

    // Unlike DispatchFixture, this does not clear the log, so a test's log holds everything since
    // construction.
    void moveTo(float x, float y) { tree.ui->mouseMove(x, y); }

    UiTestTree tree;
    ptr<UIComponent> box;
    ptr<UIComponent> child;
    ClickHandler handler;
    ptr<int> token = makePtr<int>();
    std::vector<std::string> log;
};

struct ThresholdCase {
    const char* name;
    float distance;
    bool drags;
};

class DragThresholdTest : public testing::TestWithParam<ThresholdCase> { };

TEST_P(DragThresholdTest, StartsOnlyBeyondTheThreshold)
{
    ClickFixture f;
    f.moveTo(20, 20);
    f.tree.ui->mouseDown(MouseButton::left);
    // The press is at (20, 20), so the move covers exactly the given distance. A drag starts only
    // when the distance is strictly greater than 3: 3.0 does not start one and 3.01 does.
    f.moveTo(20 + GetParam().distance, 20);
    EXPECT_EQ(f.handler.isDragging(), GetParam().drags);
    // The first move after the press reaches onDrag either way.
    const std::vector<std::string> expected = GetParam().drags
        ? std::vector<std::string> { "down", "press", "dragStart", "drag" }
        : std::vector<std::string> { "down", "press", "drag" };
    EXPECT_EQ(f.log, expected);
}

INSTANTIATE_TEST_SUITE_P(Distances, DragThresholdTest,
    testing::Values(ThresholdCase { "exactlyThree", 3.0f, false }, ThresholdCase { "justBeyond", 3.01f, true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClickHandlerTest, PressAndReleaseOverTheComponentClicksOnce)
{
    ClickFixture f;
    f.moveTo(20, 20);
    f.tree.ui->mouseDown(MouseButton::left);
    // The press makes the box take the mouse capture, and the release gives it back.
    EXPECT_EQ(f.tree.ui->getMouseCapture(), f.box);
    f.tree.ui->mouseUp(MouseButton::left);
    EXPECT_EQ(f.log, (std::vector<std::string> { "down", "press", "up", "click", "release" }));
    EXPECT_EQ(f.tree.ui->getMouseCapture(), nullptr);
    EXPECT_EQ(f.handler.getPressedButton(), MouseButton::none);
}

TEST(ClickHandlerTest, ReleaseOutsideTheComponentDoesNotClick)
{
    ClickFixture f;
    f.moveTo(20, 20);
    f.tree.ui->mouseDown(MouseButton::left);
    // (90, 90) lies outside the box and 70 pixels from the press, so a drag starts and the later
    // release gives no click.
    f.moveTo(90, 90);
    f.tree.ui->mouseUp(MouseButton::left);
    EXPECT_EQ(f.log, (std::vector<std::string> { "down", "press", "dragStart", "drag", "up", "release" }));
}

TEST(ClickHandlerTest, RightButtonPressesOnlyWhenAccepted)
{
    ClickFixture f;
    f.moveTo(20, 20);
    // Before the right button is added to acceptedButtons, both its down and up are ignored and
    // nothing is logged.
    f.tree.ui->mouseDown(MouseButton::right);
    f.tree.ui->mouseUp(MouseButton::right);
    EXPECT_TRUE(f.log.empty());

    f.handler.acceptedButtons.push_back(MouseButton::right);
    f.tree.ui->mouseDown(MouseButton::right);
    f.tree.ui->mouseUp(MouseButton::right);
    EXPECT_EQ(f.log, (std::vector<std::string> { "down", "press", "up", "click", "release" }));
}

TEST(ClickHandlerTest, SecondButtonEndsTheHeldPressThroughTheCaptureLoss)
{
    ClickFixture f;
    f.handler.acceptedButtons = { MouseButton::left, MouseButton::right };
    f.moveTo(20, 20);
    f.tree.ui->mouseDown(MouseButton::left);
    // The right press takes the capture from the left press. That capture loss ends the left press
    // (up and release(lost)) before the right press begins.
    f.tree.ui->mouseDown(MouseButton::right);
    EXPECT_EQ(f.log, (std::vector<std::string> { "down", "press", "up", "release(lost)", "down", "press" }));
    EXPECT_EQ(f.handler.getPressedButton(), MouseButton::right);
    // The left button's up belongs to the ended press.
    f.tree.ui->mouseUp(MouseButton::left);
    EXPECT_TRUE(f.handler.isPressed());
}

TEST(ClickHandlerTest, DownAlreadyHandledDoesNotPress)
{
    ClickFixture f;
    // The child handles the down itself, so the box handler does not press even though it listens
    // to descendants.
    f.child->mouseEventSlot(MouseEventType::buttonDown, EventPhase::targetAndBubbling)
        .connect(f.token, [](MouseEvent& event) { event.setHandled(); });
    f.handler.includeDescendants = true;
    f.moveTo(35, 35);
    f.tree.ui->mouseDown(MouseButton::left);
    EXPECT_FALSE(f.handler.isPressed());
}

TEST(ClickHandlerTest, DescendantEventsCountOnlyWithIncludeDescendants)
{
    ClickFixture f;
    f.moveTo(35, 35);
    // (35, 35) lies over child, which spans 30 to 50, so without includeDescendants the box
    // handler ignores this press.
    f.tree.ui->mouseDown(MouseButton::left);
    EXPECT_FALSE(f.handler.isPressed());
    f.tree.ui->mouseUp(MouseButton::left);

    f.handler.includeDescendants = true;
    f.tree.ui->mouseDown(MouseButton::left);
    f.tree.ui->mouseUp(MouseButton::left);
    EXPECT_EQ(f.log, (std::vector<std::string> { "down", "press", "up", "click", "release" }));
}

TEST(ClickHandlerTest, DetachWhilePressedReleasesOnceThroughACaptureLoss)
{
    ClickFixture f;
    f.moveTo(20, 20);
    f.tree.ui->mouseDown(MouseButton::left);
    // Detaching during a press gives up the capture and emits one release marked as lost. The up
    // and down that follow add nothing, so the log keeps 4 entries.
    f.handler.detach();
    EXPECT_EQ(f.log, (std::vector<std::string> { "down", "press", "up", "release(lost)" }));
    EXPECT_EQ(f.tree.ui->getMouseCapture(), nullptr);
    f.tree.ui->mouseUp(MouseButton::left);
    f.tree.ui->mouseDown(MouseButton::left);
    EXPECT_EQ(f.log.size(), 4u);
}

TEST(ClickHandlerTest, DoubleClickIsTakenOnlyWithAListener)
{
    ClickFixture f;
    f.moveTo(20, 20);
    // Without an onDoubleClick listener the double click is left unhandled, and mouseDoubleClick
    // returns false.
    EXPECT_FALSE(f.tree.ui->mouseDoubleClick(MouseButton::left));
    int doubleClicks = 0;
    f.handler.onDoubleClick.connect(f.token, [&doubleClicks](UIComponent&, MouseEvent&) { ++doubleClicks; });
    EXPECT_TRUE(f.tree.ui->mouseDoubleClick(MouseButton::left));
    EXPECT_EQ(doubleClicks, 1);
}

TEST(ClickHandlerTest, ListenersDieWithTheHandler)
{
    UiTestTree tree;
    const ptr<UIComponent> box = tree.add(tree.root, Rect { 10, 10, 60, 60 });
    tree.ui->update();
    auto handler = std::make_unique<ClickHandler>();
    handler->attach(box);
    tree.ui->mouseMove(20, 20);
    tree.ui->mouseDown(MouseButton::left);
    // Destroying the handler mid-press drops the capture. The up and move that follow carry no
    // expectations; they only have to run after the handler is gone.
    handler.reset();
    EXPECT_EQ(tree.ui->getMouseCapture(), nullptr);
    tree.ui->mouseUp(MouseButton::left);
    tree.ui->mouseMove(30, 30);
}

struct HoverCase {
    const char* name;
    bool includeDescendants;
    std::vector<bool> expected;
};

class HoverHandlerTest : public testing::TestWithParam<HoverCase> { };

TEST_P(HoverHandlerTest, FollowsThePointerOverComponentAndDescendants)
{
    UiTestTree tree;
    const ptr<UIComponent> box = tree.add(tree.root, Rect { 10, 10, 60, 60 });
    tree.add(box, Rect { 20, 20, 40, 40 });
    tree.ui->update();
    HoverHandler handler;
    handler.includeDescendants = GetParam().includeDescendants;
    handler.attach(box);
    std::vector<bool> states;
    const ptr<int> token = makePtr<int>();
    handler.onHover.connect(token, [&](UIComponent&, MouseEvent&) { states.push_back(handler.isHovered()); });

    // The moves go over the box, then into the child at 30 to 50, back over the box, and out of
    // it. Each move records isHovered whenever onHover fires.
    tree.ui->mouseMove(15, 15);
    tree.ui->mouseMove(35, 35);
    tree.ui->mouseMove(15, 15);
    tree.ui->mouseMove(95, 95);
    EXPECT_EQ(states, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, HoverHandlerTest,
    testing::Values(
        // Into the child: the box's leave, then the child's enter bubbling up.
        HoverCase { "withDescendants", true, { true, false, true, false, true, false } },
        HoverCase { "ownEventsOnly", false, { true, false, true, false } }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vld
