/*
 * Tests how UI dispatches mouse, key and focus input through small trees built with UiTestTree. It
 * covers the capturing phase followed by target and bubbling, stopping on setHandled, the fallback
 * to UI-level slots, hit testing, hover and mouse capture, pointer lock through a FakeWindow,
 * focus on press, tab navigation and drags that carry a payload. DispatchLog connects to every
 * slot of the watched components and records each firing as a string, so most tests compare exact
 * sequences. Fixtures call ui->update() after building the tree and before any hit test depends on
 * the layout.
 */
#include "UiTestTree.h"

#include "common/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vld {
namespace {

using test::UiTestTree;

// Records every mouse, key and focus slot that fires, as "name:event:phase".
struct DispatchLog {
    // Connects one recorder per event type and phase. Phase 1 gets the ":capture" suffix and phase
    // 0 has none. The name arrays are indexed by enum value, so their order must follow
    // MouseEventType, KeyEventType and FocusEventType.
    void watch(UIComponent& component, const std::string& name)
    {
        static const char* mouseNames[] = { "move", "down", "up", "double", "enter", "leave", "lost", "wheel" };
        static const char* keyNames[] = { "modifiers", "keydown", "keyup", "char" };
        static const char* focusNames[] = { "gained", "lost" };
        for (int phase = 0; phase < 2; ++phase) {
            const std::string suffix = phase == 1 ? ":capture" : "";
            for (int type = 0; type < mouseEventTypeCount; ++type)
                component.mouseEventSlot(static_cast<MouseEventType>(type), static_cast<EventPhase>(phase))
                    .connect(token, [this, name, label = std::string(mouseNames[type]) + suffix](MouseEvent& event) {
                        entries.push_back(name + ":" + label);
                        // Lets a test stop dispatch at one chosen slot, such as
                        // "outer:up:capture", by setting handleAt to its label.
                        if (handleAt == name + ":" + label)
                            event.setHandled();
                    });
            for (int type = 0; type < keyEventTypeCount; ++type)
                component.keyEventSlot(static_cast<KeyEventType>(type), static_cast<EventPhase>(phase))
                    .connect(token, [this, name, label = std::string(keyNames[type]) + suffix](KeyEvent& event) {
                        entries.push_back(name + ":" + label);
                        if (handleAt == name + ":" + label)
                            event.setHandled();
                    });
            for (int type = 0; type < focusEventTypeCount; ++type)
                component.focusEventSlot(static_cast<FocusEventType>(type), static_cast<EventPhase>(phase))
                    .connect(token, [this, name, label = std::string(focusNames[type]) + suffix](FocusEvent&) {
                        entries.push_back(name + ":" + label);
                    });
        }
    }

    // Returns the entries and empties the log, so a call made before an action discards everything
    // logged earlier.
    std::vector<std::string> take() { return std::exchange(entries, {}); }

    // Every connection made by watch and by the tests below uses this token.
    ptr<int> token = makePtr<int>();
    std::vector<std::string> entries;
    std::string handleAt;
};

// root (100 × 100) > outer (10, 10, 60, 60) > inner (20, 20, 40, 40 within outer).
struct DispatchFixture {
    // In absolute coordinates, outer covers 10 to 60, inner covers 30 to 50 and other covers 70 to
    // 90 on both axes.
    DispatchFixture()
    {
        outer = tree.add(tree.root, Rect { 10, 10, 60, 60 });
        inner = tree.add(outer, Rect { 20, 20, 40, 40 });
        other = tree.add(tree.root, Rect { 70, 70, 90, 90 });
        // Lays out the tree so that later hit tests see the rects; the watches are connected after
        // that.
        tree.ui->update();
        log.watch(*outer, "outer");
        log.watch(*inner, "inner");
        log.watch(*other, "other");
    }

    // Clears the log first, so the result holds only the entries produced by this single move.
    std::vector<std::string> moveTo(float x, float y)
    {
        log.take();
        tree.ui->mouseMove(x, y);
        return log.take();
    }

    UiTestTree tree;
    ptr<UIComponent> outer;
    ptr<UIComponent> inner;
    ptr<UIComponent> other;
    DispatchLog log;
};

using Entries = std::vector<std::string>;

TEST(InputDispatchTest, eventsGoDownTheCapturingPhaseThenBubbleUp)
{
    DispatchFixture f;
    f.moveTo(35, 35);
    f.log.take();
    // The event reaches every slot on the path unhandled, so mouseUp returns false.
    EXPECT_FALSE(f.tree.ui->mouseUp(MouseButton::left));
    EXPECT_EQ(f.log.take(), (Entries { "outer:up:capture", "inner:up:capture", "inner:up", "outer:up" }));
}

struct HandledCase {
    const char* name;
    const char* handleAt;
    Entries expected;
};

class HandledStopsDispatchTest : public testing::TestWithParam<HandledCase> { };

// After the slot named by handleAt, no later component slot fires, the UI-level slot stays silent
// and mouseUp returns true.
TEST_P(HandledStopsDispatchTest, noSlotFiresAfterTheHandler)
{
    DispatchFixture f;
    f.moveTo(35, 35);
    f.log.take();
    f.log.handleAt = GetParam().handleAt;
    int uiLevel = 0;
    // Counts the events that fall through to the UI level; a handled event must not reach it.
    f.tree.ui->mouseEventSlot(MouseEventType::buttonUp).connect(f.log.token, [&uiLevel](MouseEvent&) { ++uiLevel; });
    EXPECT_TRUE(f.tree.ui->mouseUp(MouseButton::left));
    EXPECT_EQ(f.log.take(), GetParam().expected);
    EXPECT_EQ(uiLevel, 0);
}

// Each expected list ends with the entry that matches its handleAt.
INSTANTIATE_TEST_SUITE_P(Cases, HandledStopsDispatchTest,
    testing::Values(HandledCase { "whileCapturing", "outer:up:capture", { "outer:up:capture" } },
        HandledCase { "atTarget", "inner:up", { "outer:up:capture", "inner:up:capture", "inner:up" } },
        HandledCase {
            "whileBubbling", "outer:up", { "outer:up:capture", "inner:up:capture", "inner:up", "outer:up" } }),
    [](const testing::TestParamInfo<HandledCase>& info) { return info.param.name; });

// The point (15, 15) lies inside outer but not inside inner, which starts at 30. With outer and
// root both excluded from hit testing, nothing is hit: no component slot fires, the UI-level slot
// runs once with a null currentTarget, and the hover stays null.
TEST(InputDispatchTest, unhandledEventsEndOnTheUiLevelSlot)
{
    DispatchFixture f;
    f.outer->setHitTestable(false);
    f.tree.root->setHitTestable(false);
    int uiLevel = 0;
    f.tree.ui->mouseEventSlot(MouseEventType::move).connect(f.log.token, [&uiLevel](MouseEvent& event) {
        ++uiLevel;
        EXPECT_EQ(event.currentTarget, nullptr);
    });
    EXPECT_TRUE(f.moveTo(15, 15).empty());
    EXPECT_EQ(uiLevel, 1);
    EXPECT_EQ(f.tree.ui->getHovered(), nullptr);
}

TEST(InputDispatchTest, localPositionIsRelativeToEachComponent)
{
    DispatchFixture f;
    std::vector<Point> locals;
    // Inner's slot fires before outer's because the move bubbles up from the target.
    for (const auto& component : { f.inner, f.outer })
        component->mouseEventSlot(MouseEventType::move, EventPhase::targetAndBubbling)
            .connect(f.log.token, [&locals](MouseEvent& event) { locals.push_back(event.localPosition); });
    f.moveTo(35, 36);
    // (35, 36) minus inner's origin (30, 30) gives (5, 6); minus outer's origin (10, 10) it gives
    // (25, 26).
    EXPECT_EQ(locals, (std::vector<Point> { { 5, 6 }, { 25, 26 } }));
}

TEST(InputDispatchTest, hoverMovesWithLeaveBeforeEnterAndOneNotification)
{
    DispatchFixture f;
    std::vector<UIComponent*> hovers;
    f.tree.ui->hoverChanged.connect(f.log.token, [&hovers](UIComponent* c) { hovers.push_back(c); });
    f.moveTo(35, 35);
    hovers.clear();

    // Going from inner to outer sends leave down the whole old path, outer included, before outer
    // gets enter and move. hoverChanged reports only the final hover, outer, once.
    const Entries entries = f.moveTo(15, 15);
    const Entries expected { "outer:leave:capture", "inner:leave:capture", "inner:leave", "outer:leave",
        "outer:enter:capture", "outer:enter", "outer:move:capture", "outer:move" };
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(hovers, (std::vector<UIComponent*> { f.outer.get() }));
}

TEST(InputDispatchTest, hitTestIncludesLeftEdgeAndExcludesRightEdge)
{
    DispatchFixture f;
    // Inner spans 30 to 50, so x = 30 is inside it, while x = 50 is its excluded right edge and
    // falls through to outer.
    f.moveTo(30, 30);
    EXPECT_EQ(f.tree.ui->getHovered(), f.inner);
    f.moveTo(50, 30);
    EXPECT_EQ(f.tree.ui->getHovered(), f.outer);
}

TEST(InputDispatchTest, topmostChildWinsAndHitsPassThroughToTheParent)
{
    DispatchFixture f;
    // The overlay has the same rect as inner but is added later, so it lies on top and is hit
    // first.
    auto overlay = f.tree.add(f.outer, Rect { 20, 20, 40, 40 });
    f.tree.ui->update();
    f.moveTo(35, 35);
    EXPECT_EQ(f.tree.ui->getHovered(), overlay);
    overlay->setHitTestable(false);
    f.moveTo(36, 35);
    EXPECT_EQ(f.tree.ui->getHovered(), f.inner);
    // With outer's children excluded, outer itself becomes the hit even though inner and the
    // overlay lie under the pointer.
    f.outer->setChildrenHitTestable(false);
    f.moveTo(35, 35);
    EXPECT_EQ(f.tree.ui->getHovered(), f.outer);
}

TEST(InputDispatchTest, captureTakesEveryMoveAndLimitsHover)
{
    DispatchFixture f;
    f.moveTo(35, 35);
    f.tree.ui->mouseDown(MouseButton::left);
    // Passing false leaves the pointer unlocked, unlike the lock test below, which passes true.
    f.tree.ui->setMouseCapture(f.inner, false);
    const Entries entries = f.moveTo(80, 80);
    // While inner holds the capture, the hover is limited to it, so over other the hover is null.
    // Every move still goes along inner's path, after a leave for the old hover.
    EXPECT_EQ(f.tree.ui->getHovered(), nullptr);
    EXPECT_EQ(entries,
        (Entries { "outer:leave:capture", "inner:leave:capture", "inner:leave", "outer:leave", "outer:move:capture",
            "inner:move:capture", "inner:move", "outer:move" }));

    f.log.take();
    f.tree.ui->releaseMouseCapture();
    // Releasing the capture sends a lost event down the captured path, and the next move hovers
    // other again.
    EXPECT_EQ(f.log.take(), (Entries { "outer:lost:capture", "inner:lost:capture", "inner:lost", "outer:lost" }));
    f.moveTo(81, 80);
    EXPECT_EQ(f.tree.ui->getHovered(), f.other);
}

TEST(InputDispatchTest, leavingTheWindowForgetsThePointer)
{
    DispatchFixture f;
    f.moveTo(35, 35);
    f.log.take();
    f.tree.ui->mouseLeave();
    EXPECT_EQ(f.log.take(), (Entries { "outer:leave:capture", "inner:leave:capture", "inner:leave", "outer:leave" }));
    // The pointer position is reset to (-1, -1). The next move's delta is measured from there:
    // (19, 29) − (−1, −1) = (20, 30).
    EXPECT_EQ(f.tree.ui->getPointerPosition(), (Point { -1, -1 }));
    Point delta;
    f.outer->mouseEventSlot(MouseEventType::move, EventPhase::targetAndBubbling)
        .connect(f.log.token, [&delta](MouseEvent& event) { delta = event.delta; });
    f.moveTo(19, 29);
    EXPECT_EQ(delta, (Point { 20, 30 }));
}

TEST(InputDispatchTest, pressFocusesTheFirstFocusableComponentUpwards)
{
    DispatchFixture f;
    f.outer->setFocusable(true);
    // The down is handled at inner, the target, which does not stop focusing: the focus goes to
    // outer, the nearest focusable component on the way up.
    f.log.handleAt = "inner:down";
    f.moveTo(35, 35);
    f.tree.ui->mouseDown(MouseButton::left);
    EXPECT_EQ(f.tree.ui->getFocus(), f.outer);
}

TEST(InputDispatchTest, pressHandledWhileCapturingFocusesTheRoot)
{
    DispatchFixture f;
    f.inner->setFocusable(true);
    f.inner->focus();
    // Handling the press while it is still capturing at outer leaves nothing to focus along the
    // path, so the focus falls back to the root.
    f.log.handleAt = "outer:down:capture";
    f.moveTo(35, 35);
    f.tree.ui->mouseDown(MouseButton::left);
    EXPECT_EQ(f.tree.ui->getFocus(), f.tree.root);
}

TEST(InputDispatchTest, pressOnNothingFocusableTakesTheFocusAway)
{
    DispatchFixture f;
    f.inner->setFocusable(true);
    f.inner->focus();
    f.log.take();
    // Other is not focusable, so the press moves the focus to the root and inner receives a lost
    // focus event.
    f.moveTo(80, 80);
    f.tree.ui->mouseDown(MouseButton::left);
    EXPECT_EQ(f.tree.ui->getFocus(), f.tree.root);
    const Entries entries = f.log.take();
    EXPECT_NE(std::find(entries.begin(), entries.end(), "inner:lost"), entries.end());
}

TEST(InputDispatchTest, unhandledKeysReachTheFocusThenTheUiLevel)
{
    DispatchFixture f;
    // Key events go down the path to the focused component and bubble back up; if none handles
    // them, the UI-level slot gets them and charTyped returns false.
    f.inner->focus();
    f.log.take();
    int uiLevel = 0;
    f.tree.ui->keyEventSlot(KeyEventType::character).connect(f.log.token, [&uiLevel](KeyEvent& event) {
        ++uiLevel;
        EXPECT_EQ(event.character, U'é');
    });
    EXPECT_FALSE(f.tree.ui->charTyped(U'é'));
    EXPECT_EQ(f.log.take(), (Entries { "outer:char:capture", "inner:char:capture", "inner:char", "outer:char" }));
    EXPECT_EQ(uiLevel, 1);
}

TEST(InputDispatchTest, sameModifiersTwiceFireOnce)
{
    DispatchFixture f;
    int changes = 0;
    f.tree.ui->modifiersChanged.connect(f.log.token, [&changes](Modifiers&) { ++changes; });
    f.tree.ui->setModifiers(Modifiers::shift);
    // Setting the same modifiers again returns false and does not fire modifiersChanged a second
    // time.
    EXPECT_FALSE(f.tree.ui->setModifiers(Modifiers::shift));
    EXPECT_EQ(changes, 1);
}

TEST(InputDispatchTest, inputDepthBracketsNestedCalls)
{
    DispatchFixture f;
    Entries phases;
    f.tree.ui->inputBegan.connect(f.log.token, [&phases](UI&) { phases.push_back("began"); });
    f.tree.ui->inputEnded.connect(f.log.token, [&phases](UI&) { phases.push_back("ended"); });
    // This capture is taken from inside the buttonDown dispatch. The UI must still emit exactly
    // one began and one ended for the outer mouseDown call.
    f.inner->mouseEventSlot(MouseEventType::buttonDown, EventPhase::targetAndBubbling)
        .connect(f.log.token, [&f](MouseEvent&) { f.tree.ui->setMouseCapture(f.inner, false); });
    f.moveTo(35, 35);
    phases.clear();
    f.tree.ui->mouseDown(MouseButton::left);
    EXPECT_EQ(phases, (Entries { "began", "ended" }));
}

// Stands in for a real window and records the cursor visibility and the last cursor position it
// was asked for. The starting position (-100, -100) differs from every point used in the tests, so
// a change shows that the UI moved the cursor.
class FakeWindow : public UIWindow {
public:
    explicit FakeWindow(ptr<UI> ui)
        : ui(std::move(ui))
    {
    }
    ptr<UI> getUI() const override { return ui; }
    void setCursorVisible(bool visible) override { cursorVisible = visible; }
    void setCursorPosition(Point position) override { cursorMovedTo = position; }
    bool keepsPointerLocked() const override { return false; }
    void setPointerLocked(bool) override { }
    void frame(float) override { }

    ptr<UI> ui;
    bool cursorVisible = true;
    Point cursorMovedTo { -100, -100 };
};

TEST(InputDispatchTest, lockedPointerStaysWhereItWasAndHidesTheCursor)
{
    DispatchFixture f;
    auto window = makePtr<FakeWindow>(f.tree.ui);
    f.tree.ui->setWindow(window);
    f.moveTo(35, 35);
    // Passing true locks the pointer: the UI hides the cursor and keeps the logical position
    // fixed.
    f.tree.ui->setMouseCapture(f.inner, true);
    EXPECT_TRUE(f.tree.ui->isPointerLocked());
    EXPECT_FALSE(window->cursorVisible);
    // The move to (40, 35) does not change the position; instead the window is told to put the
    // cursor back at (35, 35). The cursor becomes visible again when the capture is released.
    f.moveTo(40, 35);
    EXPECT_EQ(f.tree.ui->getPointerPosition(), (Point { 35, 35 }));
    EXPECT_EQ(window->cursorMovedTo, (Point { 35, 35 }));
    f.tree.ui->releaseMouseCapture();
    EXPECT_TRUE(window->cursorVisible);
}

TEST(InputDispatchTest, penInputIsNeverLocked)
{
    DispatchFixture f;
    auto window = makePtr<FakeWindow>(f.tree.ui);
    f.tree.ui->setWindow(window);
    // In pen mode the capture is still taken, but locking and hiding the cursor are skipped.
    f.tree.ui->setPenInput(1);
    f.tree.ui->setMouseCapture(f.inner, true);
    EXPECT_EQ(f.tree.ui->getMouseCapture(), f.inner);
    EXPECT_FALSE(f.tree.ui->isPointerLocked());
    EXPECT_TRUE(window->cursorVisible);
}

TEST(InputDispatchTest, hoveredComponentsCursorStyleIsAnnounced)
{
    DispatchFixture f;
    f.inner->setStyle<styles::MouseCursor>(MouseCursor::hand);
    f.tree.ui->update();
    std::vector<MouseCursor> cursors;
    f.tree.ui->cursorChanged.connect(f.log.token, [&cursors](MouseCursor c) { cursors.push_back(c); });
    f.moveTo(35, 35);
    // After the hover announces hand, changing inner's style and calling update must announce
    // text; the slot sees exactly those two values.
    f.inner->setStyle<styles::MouseCursor>(MouseCursor::text);
    f.tree.ui->update();
    EXPECT_EQ(cursors, (std::vector<MouseCursor> { MouseCursor::hand, MouseCursor::text }));
}

// Tab order: a(1), b(2), c(2), d(3) in tree order under the root, which is
// the window's tab group.
struct TabFixture {
    TabFixture()
    {
        const int indices[] = { 1, 2, 2, 3 };
        for (int i = 0; i < 4; ++i) {
            // The items sit at x = 0, 10, 20 and 30, each 5 wide, as direct children of the root.
            items[i] = tree.add(tree.root, Rect { static_cast<float>(i * 10), 0, static_cast<float>(i * 10 + 5), 5 });
            items[i]->setFocusable(true);
            items[i]->setTabIndex(indices[i]);
        }
        tree.ui->update();
    }

    int focusedIndex() const
    {
        for (int i = 0; i < 4; ++i)
            if (items[i]->hasFocus())
                return i;
        // -1 means that no item has focus.
        return -1;
    }

    UiTestTree tree;
    ptr<UIComponent> items[4];
};

struct TabCase {
    const char* name;
    int from;
    Modifiers modifiers;
    int expected;
};

class TabOrderTest : public testing::TestWithParam<TabCase> { };

TEST_P(TabOrderTest, tabMovesByTabIndexThenTreeOrderAndWraps)
{
    TabFixture f;
    f.items[GetParam().from]->focus();
    f.tree.ui->setModifiers(GetParam().modifiers);
    EXPECT_TRUE(f.tree.ui->keyDown(KeyCode::tab));
    EXPECT_EQ(f.focusedIndex(), GetParam().expected);
}

// Shift moves backwards through the order and wraps from a to d; ctrl held together with shift
// changes nothing.
INSTANTIATE_TEST_SUITE_P(Cases, TabOrderTest,
    testing::Values(TabCase { "bToC", 1, {}, 2 }, TabCase { "cToD", 2, {}, 3 }, TabCase { "dWrapsToA", 3, {}, 0 },
        TabCase { "backFromBToA", 1, Modifiers::shift, 0 }, TabCase { "backFromAWrapsToD", 0, Modifiers::shift, 3 },
        TabCase { "backFromCToB", 2, Modifiers::shift, 1 },
        TabCase { "ctrlDoesNotMatter", 1, Modifiers::shift | Modifiers::ctrl, 0 }),
    [](const testing::TestParamInfo<TabCase>& info) { return info.param.name; });

TEST(TabNavigationTest, invisibleAndUnfocusableComponentsAreSkipped)
{
    TabFixture f;
    // With c invisible and d not focusable, a tab from b wraps straight to a.
    f.items[2]->setVisible(false, false);
    f.items[3]->setFocusable(false);
    f.items[1]->focus();
    f.tree.ui->keyDown(KeyCode::tab);
    EXPECT_EQ(f.focusedIndex(), 0);
}

TEST(TabNavigationTest, tabNeverLeavesATabGroup)
{
    TabFixture f;
    auto group = f.tree.add(f.tree.root, Rect { 50, 50, 90, 90 });
    // Making group a tab group keeps navigation inside it, so tabbing from last wraps to first
    // instead of moving on to the root's items.
    group->setTabGroup(true);
    auto first = f.tree.add(group, Rect { 0, 0, 5, 5 });
    auto last = f.tree.add(group, Rect { 10, 0, 15, 5 });
    for (const auto& item : { first, last })
        item->setFocusable(true);
    f.tree.ui->update();
    last->focus();
    f.tree.ui->keyDown(KeyCode::tab);
    EXPECT_TRUE(first->hasFocus());
}

TEST(TabNavigationTest, tabWithoutFocusIsLeftUnhandled)
{
    UiTestTree tree;
    auto item = tree.add(tree.root, Rect { 0, 0, 5, 5 });
    item->setFocusable(true);
    // With nothing focused, the tab is left unhandled and no item receives focus.
    EXPECT_FALSE(tree.ui->keyDown(KeyCode::tab));
    EXPECT_FALSE(item->hasFocus());
}

TEST(TabNavigationTest, handledTabKeyDoesNotMoveTheFocus)
{
    TabFixture f;
    f.items[1]->focus();
    auto token = makePtr<int>();
    // Handling the tab key at the focused item stops focus navigation, yet keyDown still reports
    // the key as handled.
    f.items[1]->keyEventSlot(KeyEventType::keyDown, EventPhase::targetAndBubbling).connect(token, [](KeyEvent& event) {
        event.setHandled();
    });
    EXPECT_TRUE(f.tree.ui->keyDown(KeyCode::tab));
    EXPECT_EQ(f.focusedIndex(), 1);
}

} // namespace
} // namespace vld

namespace vld {
namespace {

// A drag payload that only components whose text case style is 7 accept.
struct PickyPayload : MetaModePayload {
    // hasFilter returning true makes dispatch ask accepts for each component on the path.
    bool hasFilter() const override { return true; }
    bool accepts(const StyleCollection& styles) const override { return styles.read<styles::TextCase>() == 7; }
};

TEST(DragModeTest, payloadTravelsWithEventsAndFiltersTheDispatchPath)
{
    DispatchFixture f;
    // Outer accepts the payload and inner, with text case 0, does not; update applies the styles
    // before the drag.
    f.outer->setStyle<styles::TextCase>(7);
    f.inner->setStyle<styles::TextCase>(0);
    f.tree.ui->update();
    f.moveTo(35, 35);
    const auto payload = makePtr<PickyPayload>();
    std::vector<ptr<MetaModePayload>> started;
    f.tree.ui->dragStarted.connect(f.log.token, [&started](ptr<MetaModePayload> p) { started.push_back(p); });

    f.log.take();
    // Starting the drag fires dragStarted with the payload and sends leave down the hovered path.
    f.tree.ui->beginMetaMode(payload);
    EXPECT_EQ(started, (std::vector<ptr<MetaModePayload>> { payload }));
    // The hovered component is told the pointer left it for the drag.
    EXPECT_EQ(f.log.take(), (Entries { "outer:leave:capture", "inner:leave:capture", "inner:leave", "outer:leave" }));

    f.outer->mouseEventSlot(MouseEventType::move, EventPhase::targetAndBubbling)
        .connect(f.log.token, [&payload](MouseEvent& event) { EXPECT_EQ(event.payload, payload); });
    // The inner component does not accept the payload and is left out.
    EXPECT_EQ(f.moveTo(36, 35), (Entries { "outer:move:capture", "outer:move" }));

    ptr<MetaModePayload> ended;
    f.tree.ui->dragEnded.connect(f.log.token, [&ended](ptr<MetaModePayload> p) { ended = p; });
    // Ending the drag fires dragEnded, clears the payload and sends enter down the path still
    // under the pointer, inner included again.
    f.tree.ui->endMetaMode();
    EXPECT_EQ(ended, payload);
    EXPECT_EQ(f.tree.ui->getMetaModePayload(), nullptr);
    EXPECT_EQ(f.log.take(), (Entries { "outer:enter:capture", "inner:enter:capture", "inner:enter", "outer:enter" }));
}

} // namespace
} // namespace vld
