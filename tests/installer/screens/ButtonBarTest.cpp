// The bottom bar of the screens, laid out in a window without a display: the
// spinner that comes and goes with the busy flag, the buttons' looks and
// their place to the right of the message.

#include "common/screens/ButtonBar.h"
#include "common/ui/Label.h"
#include "common/ui/OffscreenWindow.h"
#include "common/ui/ProgressSpinner.h"
#include "common/ui/TextButton.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"

#include <gtest/gtest.h>

namespace vld {
namespace {

// The window's width and so the bar's; the last button's right edge is checked at 900 - 40 = 860.
constexpr float barWidth = 900;

struct BarFixture {
    // The root is given Calibri at size 11 so the tests can show the message and plain buttons
    // keep the bar's own Sans 22 instead. Zero side margins let the bar span the whole window, and
    // pump() lays it out before any check.
    BarFixture()
    {
        window = OffscreenWindow::create(ui, Size { barWidth, 100 });
        // Under a parent with other text, as on a screen.
        ui->getRoot()->setStyle<styles::TextTypeFace>(L"Calibri");
        ui->getRoot()->setStyle<styles::TextSize>(11);
        bar->setMarginLeftRight(0, 0);
        ui->getRoot()->addChild(bar);
        window->pump();
    }

    ptr<UI> ui = makePtr<UI>();
    ptr<OffscreenWindow> window;
    ptr<ButtonBar> bar = makePtr<ButtonBar>();
};

TEST(ButtonBarTest, newBarIsAQuietDarkRow)
{
    BarFixture f;
    EXPECT_FALSE(f.bar->isBusy());
    EXPECT_EQ(f.bar->getBackgroundColor(), 0x80000000u);
    // 56 high, the height the button and spinner positions below are centred in.
    EXPECT_EQ(f.bar->getSize(), (Size { barWidth, 56 }));
    EXPECT_EQ(f.bar->getPadding(), (Insets { 0, 40, 0, 40 }));
    EXPECT_EQ(f.bar->getSpinner()->getVisibility(), Visibility::collapsed);
    ASSERT_EQ(f.bar->getChildren().size(), 2u);
    EXPECT_EQ(f.bar->getChildren()[0], f.bar->getSpinner());
    EXPECT_EQ(f.bar->getChildren()[1], f.bar->getMessage());
    EXPECT_EQ(f.bar->getMessage()->getPosition().x, 40);
    EXPECT_EQ(f.bar->getMessage()->readStyle<styles::TextTypeFace>(), L"Sans");
    EXPECT_EQ(f.bar->getMessage()->readStyle<styles::TextSize>(), 22);
    EXPECT_EQ(f.bar->getMessage()->readStyle<styles::TextWeight>(), 0);
}

TEST(ButtonBarTest, busyShowsTheSpinnerInPlaceOfHalfTheLeftPadding)
{
    BarFixture f;
    f.bar->setBusy(true);
    f.window->pump();
    const ptr<ProgressSpinner>& spinner = f.bar->getSpinner();
    EXPECT_EQ(spinner->getVisibility(), Visibility::visible);
    // Busy halves the left padding from 40 to 20; the 32-high spinner sits at y 12 in the 56-high
    // bar, and the message starts after a 20 gap: 20 + 32 + 20 = 72.
    EXPECT_EQ(f.bar->getPadding(), (Insets { 0, 40, 0, 20 }));
    EXPECT_EQ(spinner->getRect(), Rect::fromPositionAndSize(Point { 20, 12 }, Size { 32, 32 }));
    EXPECT_EQ(f.bar->getMessage()->getPosition().x, 20 + 32 + 20);

    f.bar->setBusy(false);
    f.window->pump();
    EXPECT_EQ(spinner->getVisibility(), Visibility::collapsed);
    EXPECT_EQ(f.bar->getPadding(), (Insets { 0, 40, 0, 40 }));
    EXPECT_EQ(f.bar->getMessage()->getPosition().x, 40);
}

TEST(ButtonBarTest, plainButtonInheritsTheBarsTextAndPrimaryOneIsGreen)
{
    BarFixture f;
    const ptr<TextButton> plain = f.bar->addButton(false);
    const ptr<TextButton> primary = f.bar->addButton(true);
    f.window->pump();

    EXPECT_EQ(plain->readStyle<styles::TextTypeFace>(), L"Sans");
    EXPECT_EQ(plain->readStyle<styles::TextSize>(), 22);
    EXPECT_EQ(plain->readStyle<styles::TextWeight>(), 0);
    EXPECT_EQ(plain->readStyle<TextButton::BackgroundColor>(), TextButton::BackgroundColor::defaultValue());
    EXPECT_EQ(
        plain->readStyle<TextButton::HoveredBackgroundColor>(), TextButton::HoveredBackgroundColor::defaultValue());

    EXPECT_EQ(primary->readStyle<TextButton::BackgroundColor>(), 0xFF4CBF4Au);
    EXPECT_EQ(primary->readStyle<TextButton::HoveredBackgroundColor>(), 0xFF54D352u);
    EXPECT_EQ(primary->readStyle<styles::TextColor>(), 0xFFFFFFFFu);
    EXPECT_EQ(primary->getBackgroundColor(), 0xFF4CBF4Au);

    for (const ptr<TextButton>& button : { plain, primary }) {
        // A 36-high button at y 10 leaves 10 below it in the 56-high bar.
        EXPECT_EQ(button->getSize().height, 36);
        EXPECT_EQ(button->getPosition().y, 10);
        EXPECT_EQ(button->getPadding().left, 20);
        EXPECT_EQ(button->getPadding().right, 20);
    }
}

TEST(ButtonBarTest, buttonsLineUpAtTheRightInTheOrderAdded)
{
    BarFixture f;
    f.bar->setText(L"3 products selected");
    const ptr<TextButton> first = f.bar->addButton(false);
    first->setText(L"Cancel");
    const ptr<TextButton> second = f.bar->addButton(true);
    second->setText(L"Install");
    f.window->pump();

    ASSERT_EQ(f.bar->getChildren().size(), 4u);
    EXPECT_EQ(f.bar->getChildren()[2], first);
    EXPECT_EQ(f.bar->getChildren()[3], second);
    const Rect message = f.bar->getMessage()->getRect();
    EXPECT_EQ(message.left, 40);
    // The message ends at least 20 before the first button, the buttons are 20 apart, and the last
    // ends 40 from the right.
    EXPECT_LE(message.right + 20, first->getPosition().x);
    EXPECT_EQ(second->getPosition().x, first->getRect().right + 20);
    EXPECT_EQ(second->getRect().right, barWidth - 40);

    // A collapsed button gives its place to the message.
    second->setVisible(false, true);
    f.window->pump();
    EXPECT_EQ(first->getRect().right, barWidth - 40);
}

TEST(ButtonBarTest, textGoesToTheMessageAndAnEqualTextChangesNothing)
{
    BarFixture f;
    f.bar->setText(L"Installing");
    EXPECT_EQ(f.bar->getText(), L"Installing");
    EXPECT_EQ(f.bar->getMessage()->getText(), L"Installing");
    f.window->pump();

    f.bar->setText(L"Installing");
    // An equal text leaves the message not needing an update.
    EXPECT_FALSE(f.bar->getMessage()->needsUpdate());

    f.bar->setText(L"");
    f.window->pump();
    EXPECT_EQ(f.bar->getText(), L"");
    // An empty text keeps the message as the bar's child.
    EXPECT_EQ(f.bar->getMessage()->getParent(), f.bar);
}

// Messages name products of the catalogue and e-mail addresses.
TEST(ButtonBarTest, bracketsInAMessageAreShownAsTheyAre)
{
    BarFixture f;
    f.bar->setText(L"Installing [x|y]...");
    f.window->pump();
    // The plain text keeps the brackets and the bar as they were set.
    EXPECT_EQ(f.bar->getMessage()->getPlainText(), L"Installing [x|y]...");
}

} // namespace
} // namespace vld
