/*
 * Checks the popup host that covers a parent component, dims it, fades in and out, and closes on
 * outside presses, on focus loss, or when its content leaves. OverlayFixture builds a 200 × 200
 * offscreen window, a counted box under the overlay and a centred 40 × 40 content, then creates
 * the overlay host on the root. Each test drives the host through real mouse and focus calls on
 * the UI, then advances the driven clock and renders frames so the fade can be checked by layer
 * alpha. The last test builds the window form directly, with no platform window behind it.
 */
#include "DrivenClock.h"
#include "UiTestTree.h"

#include "common/ui/OffscreenWindow.h"
#include "common/ui/PopupHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vld {
namespace {

using test::DrivenClock;
using test::UiTestTree;

// Reads the host's fade as a 0–255 alpha; a component without layer paint draws fully, so it
// counts as 255.
int layerAlpha(const UIComponent& component)
{
    return component.usesLayerPaint() ? static_cast<int>(colorAlpha(component.getLayerPaint().color)) : 255;
}

// A 200 × 200 window whose root holds a button-like box under the overlay's
// dimmed area; the overlay's content is a 40 × 40 box in its middle.
struct OverlayFixture {
    explicit OverlayFixture(int flags)
    {
        below = tree.add(tree.root, Rect { 0, 0, 50, 50 });
        // Counts button-down presses that reach the box, so tests can tell whether the overlay let
        // a press through.
        below->mouseEventSlot(MouseEventType::buttonDown, EventPhase::targetAndBubbling)
            .connect(token, [this](MouseEvent&) { ++pressesBelow; });
        window = OffscreenWindow::create(tree.ui, Size { 200, 200 });
        content = makePtr<UIComponent>();
        content->setFixedSize(40, 40);
        content->setHorizontalAlignment(Alignment::center);
        content->setVerticalAlignment(Alignment::center);
        // Passes the colour that the first test reads back through getBackgroundColor.
        host = PopupHost::createOverlay(tree.root, content, flags, 0x80000000);
        // Runs one update pass so layout gives the host and the content their sizes and places
        // before any test looks.
        window->pump();
    }

    // Sends a full move, down and up sequence, then pumps so the effects of the press are applied
    // before the test checks them.
    void press(float x, float y, MouseButton button)
    {
        tree.ui->mouseMove(x, y);
        tree.ui->mouseDown(button);
        tree.ui->mouseUp(button);
        window->pump();
    }
    void frame(std::uint64_t milliseconds)
    {
        clock.advance(milliseconds);
        window->frame(0.015f);
    }
    bool hostInTree() const { return host->getParent() == tree.root; }

    DrivenClock clock;
    UiTestTree tree;
    ptr<UIComponent> below;
    ptr<OffscreenWindow> window;
    ptr<UIComponent> content;
    ptr<PopupHost> host;
    ptr<int> token = makePtr<int>();
    int pressesBelow = 0;
};

TEST(PopupHostTest, overlayCoversFadesInAndFadesOutWhenItsContentLeaves)
{
    OverlayFixture fixture(0);
    EXPECT_EQ(fixture.host->getSize(), (Size { 200, 200 }));
    // The 40 × 40 content is centred in the 200 × 200 host: (200 − 40) / 2 = 80 on each axis.
    EXPECT_EQ(fixture.content->getPosition(), (Point { 80, 80 }));
    EXPECT_EQ(fixture.host->getBackgroundColor(), 0x80000000u);
    EXPECT_EQ(layerAlpha(*fixture.host), 0);
    fixture.frame(25);
    // Alpha is 127 at 25 ms and full by 55 ms, so the fade ends between the two.
    EXPECT_EQ(layerAlpha(*fixture.host), 127);
    fixture.frame(30);
    EXPECT_EQ(layerAlpha(*fixture.host), 255);

    // Without flags nothing closes it, and the dimmed area catches every press.
    fixture.press(10, 10, MouseButton::left);
    fixture.tree.ui->windowFocusLost();
    EXPECT_FALSE(fixture.host->isClosing());
    EXPECT_EQ(fixture.pressesBelow, 0);

    fixture.content->removeFromParent();
    EXPECT_TRUE(fixture.host->isClosing());
    // A closing host stops taking hits, so presses during the fade-out reach what lies below it.
    EXPECT_FALSE(fixture.host->isHitTestable());
    fixture.frame(25);
    EXPECT_EQ(layerAlpha(*fixture.host), 127);
    // Halfway through the fade-out the host is still attached; it leaves the tree only once the
    // fade ends.
    EXPECT_TRUE(fixture.hostInTree());
    fixture.frame(30);
    EXPECT_FALSE(fixture.hostInTree());
}

TEST(PopupHostTest, outsidePressClosesOnlyForLeftAndRightOutsideTheContent)
{
    struct Case {
        const char* name;
        Point at;
        MouseButton button;
        bool closes;
    };
    for (const Case& c : { Case { "left", { 10, 10 }, MouseButton::left, true },
             Case { "right", { 10, 10 }, MouseButton::right, true },
             Case { "middle", { 10, 10 }, MouseButton::middle, false },
             Case { "onContent", { 100, 100 }, MouseButton::left, false } }) {
        OverlayFixture fixture(PopupHost::closeOnOutsidePress);
        bool handled = false;
        fixture.tree.root->mouseEventSlot(MouseEventType::buttonDown, EventPhase::targetAndBubbling)
            .connect(fixture.token, [&handled](MouseEvent& event) { handled = event.handled; });
        fixture.press(c.at.x, c.at.y, c.button);
        EXPECT_EQ(fixture.host->isClosing(), c.closes) << c.name;
        // Even a press that closes the overlay is not passed on to the box underneath.
        EXPECT_EQ(fixture.pressesBelow, 0) << c.name;
        if (c.closes) {
            // Handled at the host: its ancestors no longer see it.
            EXPECT_FALSE(handled) << c.name;
            // Closing detaches the content from the host.
            EXPECT_EQ(fixture.content->getParent(), nullptr) << c.name;
        }
    }
}

TEST(PopupHostTest, passThroughLetsPressesReachTheComponentsBelow)
{
    OverlayFixture fixture(PopupHost::passThrough | PopupHost::closeOnOutsidePress);
    fixture.press(10, 10, MouseButton::left);
    // With passThrough the press reaches the box below and does not count as an outside press that
    // closes the host.
    EXPECT_EQ(fixture.pressesBelow, 1);
    EXPECT_FALSE(fixture.host->isClosing());
    EXPECT_TRUE(fixture.host->isVisible());
}

TEST(PopupHostTest, noFadeFlagsActInTheSameTurn)
{
    OverlayFixture fixture(PopupHost::noFadeIn | PopupHost::noFadeOut);
    EXPECT_EQ(layerAlpha(*fixture.host), 255);
    fixture.host->close();
    EXPECT_FALSE(fixture.hostInTree());
    // A second close on a host that has already left the tree keeps it out and does not fail.
    fixture.host->close();
    EXPECT_FALSE(fixture.hostInTree());
}

TEST(PopupHostTest, focusLossClosesOnlyWithTheCurrentFlags)
{
    OverlayFixture fixture(PopupHost::closeOnFocusLoss);
    fixture.host->setFlags(PopupHost::closeOnFocusLoss);
    // Flags are replaced, not added to, so clearing them turns off the focus-loss close set at
    // creation.
    fixture.host->setFlags(0);
    fixture.tree.ui->windowFocusLost();
    EXPECT_FALSE(fixture.host->isClosing());
    fixture.host->setFlags(PopupHost::closeOnFocusLoss);
    fixture.tree.ui->windowFocusLost();
    EXPECT_TRUE(fixture.host->isClosing());
}

TEST(PopupHostTest, windowFormWithoutAPlatformWindowClosesAtOnce)
{
    DrivenClock clock;
    UiTestTree tree;
    const auto window = OffscreenWindow::create(tree.ui, Size { 100, 100 });
    const auto host = makePtr<PopupHost>(
        makePtr<UIComponent>(), tree.ui, Point {}, UIWindow::WindowType::layeredPopup, 0, false);
    EXPECT_TRUE(host->isClosing());
    EXPECT_EQ(host->getOwnWindow(), nullptr);
}

} // namespace
} // namespace vld
