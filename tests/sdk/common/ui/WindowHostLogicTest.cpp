/*
 * Tests window-host helpers without a native window: CoalescedPointer, which gathers pointer moves
 * and hands only the newest position to the UI on refresh; the WindowGeometry functions for size
 * limits, keeping a rect on the monitor, centring and opening size, all turning units and scale
 * into whole pixels; and UIWindow's close handling, seen through a subclass whose destroy only
 * counts.
 */
#include "UiTestTree.h"

#include "common/ui/CoalescedPointer.h"
#include "common/ui/UIWindow.h"
#include "common/ui/WindowGeometry.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

namespace vld {
namespace {

using test::UiTestTree;

// Counts the moves and presses that reach the root.
struct PointerFixture {
    PointerFixture()
    {
        // Logs, in order, each move and button press reaching the root.
        for (MouseEventType type : { MouseEventType::move, MouseEventType::buttonDown })
            tree.root->mouseEventSlot(type, EventPhase::targetAndBubbling).connect(token, [this](MouseEvent& event) {
                log.push_back(event.type == MouseEventType::move ? "move" : "down");
            });
    }

    UiTestTree tree;
    CoalescedPointer pointer;
    ptr<int> token = makePtr<int>();
    std::vector<std::string> log;
};

TEST(CoalescedPointerTest, ABurstOfMovesReachesTheUIAsOneBeforeTheButton)
{
    PointerFixture f;
    f.pointer.recordMove({ 5, 5 });
    f.pointer.recordMove({ 7, 8 });
    // Two recorded moves reach the UI as one move at the newest position, and refresh reports that
    // it sent something.
    EXPECT_TRUE(f.pointer.refresh(*f.tree.ui));
    f.tree.ui->mouseDown(MouseButton::left);
    EXPECT_EQ(f.log, (std::vector<std::string> { "move", "down" }));
    EXPECT_EQ(f.tree.ui->getPointerPosition(), (Point { 7, 8 }));
}

TEST(CoalescedPointerTest, TheSamePositionDispatchesOnceUntilThePointerLeft)
{
    PointerFixture f;
    f.pointer.recordMove({ 5, 5 });
    f.pointer.refresh(*f.tree.ui);
    f.pointer.recordMove({ 5, 5 });
    // A position already sent is not sent again, so refresh returns false.
    EXPECT_FALSE(f.pointer.refresh(*f.tree.ui));
    f.pointer.recordPen(true);
    // A pen change is new state, so the same position is sent again.
    EXPECT_TRUE(f.pointer.refresh(*f.tree.ui));
    f.tree.ui->mouseLeave();
    // After the pointer leaves, forgetDispatched lets (5, 5) be sent once more; three moves in all
    // reach the root.
    f.pointer.forgetDispatched();
    EXPECT_TRUE(f.pointer.refresh(*f.tree.ui));
    EXPECT_EQ(f.tree.ui->getPointerPosition(), (Point { 5, 5 }));
    EXPECT_EQ(f.log.size(), 3u);
}

TEST(WindowGeometryTest, SizeLimitsFollowTheRootAtTheScale)
{
    UiTestTree tree;
    tree.root->clearFixedSize();
    tree.root->setMinSize(Size { 100.2f, 50 });
    tree.root->setMaxSize(Size { FLT_MAX, 300 });
    // Units times scale: 100.2 × 1.5 = 150.3 rounds up to 151, 50 × 1.5 = 75 and 300 × 1.5 = 450,
    // while a FLT_MAX width is capped at 1000000.
    const WindowSizeLimits limits = windowSizeLimits(*tree.root, 1.5f);
    EXPECT_EQ(limits.minWidth, 151);
    EXPECT_EQ(limits.minHeight, 75);
    EXPECT_EQ(limits.maxWidth, 1000000);
    EXPECT_EQ(limits.maxHeight, 450);
}

struct InsideCase {
    const char* name;
    IntRect window;
    IntRect expected;
};

class KeepInsideTest : public testing::TestWithParam<InsideCase> { };

TEST_P(KeepInsideTest, MovesOntoTheMonitorKeepingTheSize)
{
    const IntRect monitor { 0, 0, 1920, 1080 };
    // A 100 by 100 rect at 1900..2000 shifts back to end at 1920 and 1080; one wider than the
    // monitor is pinned to its left edge and keeps its 2000 width.
    EXPECT_EQ(keepRectInside(GetParam().window, monitor), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Windows, KeepInsideTest,
    testing::Values(InsideCase { "inside", { 10, 10, 110, 110 }, { 10, 10, 110, 110 } },
        InsideCase { "pastRightAndBottom", { 1900, 1000, 2000, 1100 }, { 1820, 980, 1920, 1080 } },
        InsideCase { "aboveAndLeft", { -50, -20, 50, 80 }, { 0, 0, 100, 100 } },
        InsideCase { "widerThanTheMonitor", { 100, 10, 2100, 110 }, { 0, 10, 2000, 110 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowGeometryTest, CentresWithTruncatingDivisions)
{
    // Free space is 300 − 101 = 199 and 200 − 51 = 149; truncated halves give 99 and 74, so left
    // is 10 + 99 = 109 and top 20 + 74 = 94.
    EXPECT_EQ(centerRectIn(101, 51, IntRect { 10, 20, 310, 220 }), (IntRect { 109, 94, 210, 145 }));
}

struct OpeningCase {
    const char* name;
    Size workArea;
    float scale;
    Size expected;
};

class OpeningSizeTest : public testing::TestWithParam<OpeningCase> { };

TEST_P(OpeningSizeTest, DesignedSizeWhereItFitsElseTheWorkAreaAboveTheMinimum)
{
    const OpeningCase& c = GetParam();
    // The work area is divided by the scale and the 1425 by 675 design is cut to it, never below
    // 1000 by 400: 1366 by 768 at 1.25 gives 1092.8 by 614.4, and the fractions drop to 1092 by
    // 614.
    EXPECT_EQ(openingSize(Size { 1425, 675 }, Size { 1000, 400 }, c.workArea, c.scale), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Screens, OpeningSizeTest,
    testing::Values(OpeningCase { "roomy", { 1600, 1000 }, 1, { 1425, 675 } },
        OpeningCase { "exactlyTheDesign", { 1425, 675 }, 1, { 1425, 675 } },
        OpeningCase { "narrow", { 1280, 800 }, 1, { 1280, 675 } },
        OpeningCase { "narrowAndLow", { 1366, 640 }, 1, { 1366, 640 } },
        OpeningCase { "belowTheMinimum", { 800, 300 }, 1, { 1000, 400 } },
        OpeningCase { "doubleScale", { 2560, 1600 }, 2, { 1280, 675 } },
        OpeningCase { "partUnitsDropped", { 1366, 768 }, 1.25f, { 1092, 614 } },
        OpeningCase { "unknown", { FLT_MAX, FLT_MAX }, 1, { 1425, 675 } }),
    [](const auto& info) { return std::string(info.param.name); });

// A window whose destroy only counts.
class CountingWindow : public UIWindow {
public:
    void destroy() override { ++destroyCount; }
    ptr<UI> getUI() const override { return nullptr; }
    void setCursorVisible(bool) override { }
    void setCursorPosition(Point) override { }
    bool keepsPointerLocked() const override { return false; }
    void setPointerLocked(bool) override { }
    void frame(float) override { }

    int destroyCount = 0;
};

TEST(UIWindowTest, CloseRequestDestroysOnlyWhileDestroyOnCloseIsSet)
{
    const ptr<CountingWindow> window(new CountingWindow);
    window->closeRequested.emit(*window);
    // By default a close request destroys the window once.
    EXPECT_EQ(window->destroyCount, 1);
    window->setDestroyOnClose(0);
    window->closeRequested.emit(*window);
    EXPECT_EQ(window->destroyCount, 1);
    // Defaults the subclass leaves alone: FLT_MAX for the monitor size and -1 by -1 for the
    // restored client size.
    EXPECT_EQ(window->getMonitorSize(), (Size { FLT_MAX, FLT_MAX }));
    EXPECT_EQ(window->getRestoredClientSize(), (Size { -1, -1 }));
}

} // namespace
} // namespace vld
