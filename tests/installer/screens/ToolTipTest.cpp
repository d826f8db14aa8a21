// The hover text of a component: when it comes up, where, and when it goes.

#include "sdk/common/ui/DrivenClock.h"

#include "common/ui/Label.h"
#include "common/ui/OffscreenWindow.h"
#include "common/screens/ToolTip.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"

#include <gtest/gtest.h>

using namespace vld;
using namespace vld::test;

namespace {

// A 200 × 100 row at (50, 50) with a tool tip, and a neighbour below it.
class ToolTipTest : public testing::Test {
protected:
    ToolTipTest()
    {
        window = OffscreenWindow::create(ui, Size { 600, 400 });
        row->setFixedSize(200, 100);
        row->setMarginLeftTop(50, 50);
        ui->getRoot()->addChild(row);
        row->addChild(tip);
        tip->setText(L"Installed: 1.2.3");
        window->pump();
    }

    // One frame after the given time; the tip's wait runs on animation frames.
    void frameAfter(std::uint64_t milliseconds)
    {
        clock.advance(milliseconds);
        window->frame(0.016f);
        window->pump();
    }

    void moveTo(float x, float y)
    {
        ui->mouseMove(x, y);
        window->pump();
    }

    bool isUp() const { return tip->getLabel()->getParent() == ui->getRoot(); }

    DrivenClock clock;
    ptr<UI> ui = makePtr<UI>();
    ptr<OffscreenWindow> window;
    ptr<UIComponent> row = makePtr<UIComponent>();
    ptr<ToolTip> tip = makePtr<ToolTip>();
};

TEST_F(ToolTipTest, ComesUpBelowThePointerAfterTheMouseRestedMoreThan300Ms)
{
    moveTo(100, 80);
    frameAfter(200);
    moveTo(110, 90);
    frameAfter(300);
    EXPECT_FALSE(isUp()) << "every move restarts the wait";
    frameAfter(1);
    ASSERT_TRUE(isUp());
    EXPECT_EQ(ui->getRoot()->getChildren().back(), tip->getLabel());
    EXPECT_EQ(tip->getLabel()->getMargins().left, 110);
    EXPECT_EQ(tip->getLabel()->getMargins().top, 110);

    // Moves while it is up leave it where it is; a new text shows at once.
    moveTo(150, 120);
    tip->setText(L"Installed: 1.2.4");
    frameAfter(500);
    EXPECT_EQ(tip->getLabel()->getMargins().left, 110);
    EXPECT_EQ(tip->getLabel()->getText(), L"Installed: 1.2.4");
}

TEST_F(ToolTipTest, AnEmptyTextNeverShows)
{
    tip->setText(L"");
    moveTo(100, 80);
    for (int i = 0; i < 5; ++i)
        frameAfter(400);
    EXPECT_FALSE(isUp());
}

TEST_F(ToolTipTest, GoesWhenTheMouseLeavesAndComesBackAfterTheNextRest)
{
    moveTo(100, 80);
    frameAfter(400);
    ASSERT_TRUE(isUp());
    moveTo(400, 300);
    EXPECT_FALSE(isUp());
    frameAfter(400);
    EXPECT_FALSE(isUp());

    moveTo(100, 80);
    frameAfter(400);
    EXPECT_TRUE(isUp());
}

TEST_F(ToolTipTest, RemovingTheRowTakesTheTipDownAndStopsFollowingIt)
{
    moveTo(100, 80);
    frameAfter(400);
    ASSERT_TRUE(isUp());
    row->removeFromParent();
    window->pump();
    EXPECT_EQ(tip->getLabel()->getParent(), nullptr);

    // Back in a window, it follows its parent again.
    ui->getRoot()->addChild(row);
    window->pump();
    moveTo(120, 90);
    frameAfter(400);
    EXPECT_TRUE(isUp());
}

} // namespace
