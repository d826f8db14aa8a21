/*
 * Tests three animated containers against a driven clock and an offscreen window: an expand
 * container whose fixed height follows an eased value, a fade container whose layer alpha follows
 * a linear fade, and a hover fade container that fades with the hover of another component. Each
 * test builds an AnimationFixture, attaches components under the test tree's root, and advances
 * time with frame(). frame() moves the clock first and then renders and pumps, so each animation
 * step sees the new time. The expand fixture turns the container's four signals into names, so
 * tests can check the order of events.
 */
#include "DrivenClock.h"
#include "UiTestTree.h"

#include "common/ui/ExpandContainer.h"
#include "common/ui/FadeContainer.h"
#include "common/ui/HoverFadeContainer.h"
#include "common/ui/OffscreenWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vld {
namespace {

using test::DrivenClock;
using test::UiTestTree;

// The layer alpha in 255ths, 255 without a layer.
int layerAlpha(const UIComponent& component)
{
    return component.usesLayerPaint() ? static_cast<int>(colorAlpha(component.getLayerPaint().color)) : 255;
}

// Members are constructed in declaration order (clock, tree, window), so the tree's UI exists when
// the constructor body creates the 200 × 200 window, and the window is destroyed first.
struct AnimationFixture {
    AnimationFixture() { window = OffscreenWindow::create(tree.ui, Size { 200, 200 }); }

    // Animations follow the driven clock, not the 0.015 passed to window->frame. In the fade
    // tests, frame(25) moves a fade halfway and two such frames complete it.
    void frame(std::uint64_t milliseconds)
    {
        clock.advance(milliseconds);
        window->frame(0.015f);
        window->pump();
    }

    DrivenClock clock;
    UiTestTree tree;
    ptr<OffscreenWindow> window;
};

// An ExpandContainer holding one 80 × 100 child, with its events logged.
struct ExpandFixture : AnimationFixture {
    ExpandFixture()
    {
        container = makePtr<ExpandContainer>();
        child = makePtr<UIComponent>();
        child->setFixedSize(80, 100);
        container->addChild(child);
        // token is already set by its default member initializer before this body runs, so every
        // connection gets a live owner object.
        const ptr<int> token = this->token;
        container->onExpanding.connect(token, [this](ExpandContainer&) { log.push_back("expanding"); });
        container->onExpanded.connect(token, [this](ExpandContainer&) { log.push_back("expanded"); });
        container->onCollapsing.connect(token, [this](ExpandContainer&) { log.push_back("collapsing"); });
        container->onCollapsed.connect(token, [this](ExpandContainer&) { log.push_back("collapsed"); });
    }

    // Attaches and pumps without running a frame, so the container is in the tree but no animation
    // time has passed yet.
    void attach()
    {
        tree.root->addChild(container);
        window->pump();
    }

    ptr<ExpandContainer> container;
    ptr<UIComponent> child;
    ptr<int> token = makePtr<int>();
    std::vector<std::string> log;
};

TEST(ExpandContainerTest, newContainerIsOpenAfterItsFirstFrame)
{
    ExpandFixture fixture;
    // A single 15 ms frame leaves the container fully open at the child's 100 px height, with
    // "expanded" first in the log. The opening is therefore not animated.
    fixture.attach();
    fixture.frame(15);
    EXPECT_EQ(fixture.container->getValue(), 1);
    EXPECT_EQ(fixture.container->getSize().height, 100);
    ASSERT_FALSE(fixture.log.empty());
    EXPECT_EQ(fixture.log.front(), "expanded");
    EXPECT_FALSE(fixture.container->isFrameRequested());
}

TEST(ExpandContainerTest, collapsingImmediatelyHidesInPlace)
{
    ExpandFixture fixture;
    // An immediate collapse fires both events synchronously, even before the container has a UI.
    fixture.container->setExpanded(false, true);
    EXPECT_EQ(fixture.log, (std::vector<std::string> { "collapsing", "collapsed" }));
    fixture.attach();
    EXPECT_EQ(fixture.container->getValue(), 0);
    EXPECT_EQ(fixture.container->getFixedSize().height, 0);
    EXPECT_EQ(fixture.container->getSize().height, 0);
    EXPECT_EQ(fixture.container->getVisibility(), Visibility::hidden);
}

TEST(ExpandContainerTest, animationRunsItsCourseAndReversesMirrored)
{
    ExpandFixture fixture;
    fixture.attach();
    fixture.frame(15);
    fixture.log.clear();
    fixture.container->setExpanded(false, false);
    // 100 ms is half of the 200 ms that the later reversal comment gives for a full collapse.
    fixture.frame(100);
    // Half-way in time, the eased value is 1 − (1 − 0.5)⁴ of the way shut.
    EXPECT_FLOAT_EQ(fixture.container->getValue(), 1 - 0.9375f);
    // The fixed height is the child's 100 px times the value, rounded to the nearest pixel: 100 ×
    // 0.0625 = 6.25 gives 6.
    EXPECT_EQ(fixture.container->getFixedSize().height, std::floor(100 * fixture.container->getValue() + 0.5f));
    // 250 ms in total passes the 200 ms course, so the value ends at exactly 0 and the container
    // is hidden.
    fixture.frame(150);
    EXPECT_EQ(fixture.container->getValue(), 0);
    EXPECT_EQ(fixture.container->getVisibility(), Visibility::hidden);
    EXPECT_EQ(fixture.log.front(), "collapsing");
    EXPECT_EQ(fixture.log.back(), "collapsed");

    // 50 ms into a new 200 ms collapse, expanding starts with 150 ms already run.
    fixture.container->setExpanded(true, false);
    // 300 ms lets the expansion finish before the next collapse starts from fully open.
    fixture.frame(300);
    fixture.container->setExpanded(false, false);
    fixture.frame(50);
    fixture.container->setExpanded(true, false);
    fixture.frame(0);
    // The expansion resumes at 150 of 200 ms, so 1 − (1 − 0.75)⁴ = 1 − 0.00390625 ≈ 0.9961.
    EXPECT_NEAR(fixture.container->getValue(), 1 - std::pow(0.25f, 4.0f), 1e-6);
}

TEST(ExpandContainerTest, sameStateOnlyFinishesWhenImmediate)
{
    ExpandFixture fixture;
    fixture.attach();
    fixture.frame(15);
    fixture.container->setExpanded(false, false);
    fixture.frame(20);
    fixture.log.clear();
    // A repeated non-immediate request for the running direction fires nothing and leaves the
    // collapse where it was.
    fixture.container->setExpanded(false, false);
    EXPECT_TRUE(fixture.log.empty());
    EXPECT_GT(fixture.container->getValue(), 0);
    // An immediate request for the same state jumps to 0 and fires only "collapsed", with no
    // second "collapsing".
    fixture.container->setExpanded(false, true);
    EXPECT_EQ(fixture.container->getValue(), 0);
    EXPECT_EQ(fixture.log, (std::vector<std::string> { "collapsed" }));
}

TEST(ExpandContainerTest, switchingAxisGivesBackOnlyItsOwnFixedHeight)
{
    ExpandFixture fixture;
    fixture.attach();
    fixture.frame(15);
    // On the width axis, the fixed height goes back to unset (−1) and the fixed width takes the
    // child's 80.
    fixture.container->setAxis(ExpandContainer::width);
    fixture.window->pump();
    EXPECT_EQ(fixture.container->getFixedSize().height, -1);
    EXPECT_EQ(fixture.container->getFixedSize().width, 80);

    // Someone else's fixed width stays when the axis goes back to the height.
    fixture.container->setFixedWidth(30);
    fixture.container->setAxis(ExpandContainer::height);
    fixture.window->pump();
    EXPECT_EQ(fixture.container->getFixedSize().width, 30);
    // The height axis again fixes the full 100 px height of the open container.
    EXPECT_EQ(fixture.container->getFixedSize().height, 100);
}

TEST(FadeContainerTest, newContainerFadesInLinearlyAndDropsItsLayer)
{
    AnimationFixture fixture;
    const auto fade = makePtr<FadeContainer>();
    // A new fade container starts fully transparent before it is attached.
    EXPECT_EQ(layerAlpha(*fade), 0);
    fixture.tree.root->addChild(fade);
    fixture.frame(25);
    // 25 of 50 ms is 127.5, which reads as 127 in 255ths.
    EXPECT_EQ(layerAlpha(*fade), 127);
    fixture.frame(25);
    EXPECT_EQ(layerAlpha(*fade), 255);
    // At full opacity the layer is dropped and no further frame is requested.
    EXPECT_FALSE(fade->usesLayerPaint());
    EXPECT_FALSE(fade->isFrameRequested());
}

TEST(FadeContainerTest, immediateFadesAndRestarts)
{
    AnimationFixture fixture;
    const auto fade = makePtr<FadeContainer>();
    fixture.tree.root->addChild(fade);
    // An immediate fade below 1 keeps a layer at that alpha, and an immediate fade to 1 drops it.
    fade->fadeTo(0.5f, true);
    EXPECT_EQ(layerAlpha(*fade), 127);
    EXPECT_TRUE(fade->usesLayerPaint());
    fade->fadeTo(1, true);
    EXPECT_FALSE(fade->usesLayerPaint());

    // Fading to the current target restarts nothing.
    fade->fadeTo(0, false);
    fixture.frame(25);
    // This call comes halfway through the running fade to the same target. The alpha still reads
    // 127, so the fade was not restarted from 255.
    fade->fadeTo(0, false);
    fixture.frame(0);
    EXPECT_EQ(layerAlpha(*fade), 127);
    // An immediate request for the current target completes it at once.
    fade->fadeTo(0, true);
    EXPECT_EQ(layerAlpha(*fade), 0);
}

TEST(FadeContainerTest, delayHoldsTheOpacityFirst)
{
    AnimationFixture fixture;
    const auto fade = makePtr<FadeContainer>();
    // finishFade first brings the container to full opacity, so the delayed fade starts at 255.
    fade->finishFade();
    fade->setFadeDelay(0.05f);
    fade->fadeTo(0, false);
    fixture.tree.root->addChild(fade);
    fixture.frame(40);
    // 40 ms is still inside the 50 ms delay, so the opacity holds at 255.
    EXPECT_EQ(layerAlpha(*fade), 255);
    fixture.frame(35);
    // At 75 ms, 25 ms of the fade has run, giving 127.
    EXPECT_EQ(layerAlpha(*fade), 127);
}

TEST(FadeContainerTest, fadeOutAndRemoveEndsOutOfTheTree)
{
    struct Case {
        const char* name;
        // Where the container stands when fadeOutAndRemove is called.
        float alphaBefore;
        bool fadingBefore;
    };
    for (const Case& c : { Case { "opaque", 1, false }, Case { "alreadyFadedOut", 0, false },
             Case { "fadingOut", 0, true } }) {
        AnimationFixture fixture;
        const auto parent = fixture.tree.root;
        {
            // Held by its parent only, so that removing itself in its own step must not free it under it.
            const auto fade = makePtr<FadeContainer>();
            parent->addChild(fade);
            // Each case fades immediately, except the fading case, which starts a running fade and
            // advances it 25 ms.
            fade->fadeTo(c.alphaBefore, !c.fadingBefore);
            if (c.fadingBefore)
                fixture.frame(25);
            fade->fadeOutAndRemove();
        }
        // Six 15 ms frames give 90 ms, longer than the 50 ms fade, so every case ends out of the
        // tree.
        for (int i = 0; i < 6; ++i)
            fixture.frame(15);
        EXPECT_TRUE(parent->getChildren().empty()) << c.name;
    }
}

TEST(FadeContainerTest, fadeOutAndRemoveKeepsARunningFadesTiming)
{
    AnimationFixture fixture;
    const auto fade = makePtr<FadeContainer>();
    fixture.tree.root->addChild(fade);
    fade->finishFade();
    fade->fadeTo(0, false);
    fixture.frame(25);
    fade->fadeOutAndRemove();
    // fadeOutAndRemove continues the running fade instead of restarting it, so the alpha stays at
    // 127.
    fixture.frame(0);
    EXPECT_EQ(layerAlpha(*fade), 127);
    EXPECT_EQ(fade->getParent(), fixture.tree.root);
    // 55 ms in total passes the 50 ms fade, and the container is then removed from its parent.
    fixture.frame(30);
    EXPECT_EQ(fade->getParent(), nullptr);
}

TEST(HoverFadeContainerTest, followsTheHoverOfItsSource)
{
    AnimationFixture fixture;
    // Rect values here read left, top, right, bottom. The source covers 0–50 and its child 10–20,
    // while the panel sits well away at 100–140.
    const auto source = fixture.tree.add(fixture.tree.root, Rect { 0, 0, 50, 50 });
    const auto child = fixture.tree.add(source, Rect { 10, 10, 20, 20 });
    const auto panel = makePtr<HoverFadeContainer>();
    panel->setFixedSize(40, 40);
    panel->setMarginLeftTop(100, 100);
    fixture.tree.root->addChild(panel);
    panel->setHoverSource(source);
    fixture.window->pump();
    fixture.frame(15);
    // With the mouse outside the source, the panel stays fully faded out after its first frame.
    EXPECT_EQ(layerAlpha(*panel), 0);

    // Over a descendant of the source counts as over the source.
    fixture.tree.ui->mouseMove(15, 15);
    fixture.frame(25);
    EXPECT_EQ(layerAlpha(*panel), 127);
    fixture.frame(30);
    EXPECT_EQ(layerAlpha(*panel), 255);
    // (150, 10) lies outside the source, and 60 ms fades the panel fully back out.
    fixture.tree.ui->mouseMove(150, 10);
    fixture.frame(60);
    EXPECT_EQ(layerAlpha(*panel), 0);

    // Always-visible starts a normal fade in rather than a jump, reaching 127 after 25 ms.
    panel->setAlwaysVisible(true);
    fixture.window->pump();
    fixture.frame(25);
    EXPECT_EQ(layerAlpha(*panel), 127);
    panel->setAlwaysVisible(false);
    // 100 ms lets the panel settle hidden again before the inversion.
    fixture.frame(100);

    // Inverting jumps to the new state.
    panel->setInverted(true);
    fixture.window->pump();
    EXPECT_EQ(layerAlpha(*panel), 255);
    // Force-hidden wins over the inverted state, so the panel fades to 0 within 60 ms.
    panel->setForceHidden(true);
    fixture.window->pump();
    fixture.frame(60);
    EXPECT_EQ(layerAlpha(*panel), 0);
}

} // namespace
} // namespace vld
