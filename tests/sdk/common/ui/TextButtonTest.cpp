/*
 * Tests TextButton layout, input and drawing, plus the clocked animation of ProgressSpinner.
 * Everything runs inside an offscreen window, where pump runs layout and painting without a
 * screen. ButtonFixture builds a tree with a 200 by 100 window, adds one button and records its
 * clicks. Each test then drives the mouse or keyboard through the UI root and counts what reached
 * the button.
 */
#include "GoldenImage.h"
#include "UiTestTree.h"

#include "common/ui/ClickHandler.h"
#include "common/ui/OffscreenWindow.h"
#include "common/ui/ProgressSpinner.h"
#include "common/ui/TextButton.h"
#include "common/ui/TextStyles.h"
#include "common/ui/graphics/Canvas.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vld {
namespace {

using test::UiTestTree;

struct ButtonFixture {
    ButtonFixture()
    {
        window = OffscreenWindow::create(tree.ui, Size { 200, 100 });
        tree.root->addChild(button);
        // Each click event is stored by value, so tests can inspect its fields after the handler
        // returns.
        button->clicked.connect(token, [this](UIComponent&, MouseEvent& event) { clicks.push_back(event); });
    }
    void pump() { window->pump(); }

    UiTestTree tree;
    ptr<OffscreenWindow> window;
    ptr<TextButton> button = makePtr<TextButton>();
    ptr<int> token = makePtr<int>();
    std::vector<MouseEvent> clicks;
};

TEST(TextButtonTest, iconBoxCollapsesWithoutIconAndKeepsAFixedWidth)
{
    ButtonFixture f;
    f.button->setText(L"Caption");
    f.pump();
    EXPECT_EQ(f.button->getIconBox()->getVisibility(), Visibility::collapsed);
    EXPECT_EQ(f.button->getRow()->getSpacing(), 6);
    // With auto-scaling on, the icon zoom is 1.75 times 13/27. With no icon, the button is exactly
    // as wide as its label.
    EXPECT_FLOAT_EQ(f.button->getIcon()->getZoom(), 1.75f * 13 / 27);
    const float captionOnly = f.button->getSize().width;
    EXPECT_EQ(captionOnly, f.button->getLabel()->getSize().width);

    f.button->setIconSize(Size { 50, -1 });
    f.pump();
    EXPECT_EQ(f.button->getIconBox()->getVisibility(), Visibility::visible);
    // A 50-wide icon box adds its width plus the row spacing of 6, so the button grows from
    // captionOnly to captionOnly + 56.
    EXPECT_EQ(f.button->getSize().width, captionOnly + 50 + 6);

    f.button->setStyle<TextButton::AutoScaleIcon>(false);
    f.pump();
    EXPECT_EQ(f.button->getIcon()->getZoom(), 1.75f);
}

TEST(TextButtonTest, iconOnlyButtonMeasuresTheIcon)
{
    ButtonFixture f;
    f.button->setStyle<TextButton::AutoScaleIcon>(false);
    f.button->setStyle<TextButton::IconScale>(1);
    f.button->setIcon(L"icons/done.vec");
    f.pump();
    EXPECT_EQ(f.button->getLabel()->getVisibility(), Visibility::collapsed);
    // With scale 1 and no auto-scaling, an icon-only button collapses its label and takes the
    // icon's size, 24 by 24.
    EXPECT_EQ(f.button->getSize(), (Size { 24, 24 }));
}

TEST(TextButtonTest, clickNeedsPressAndReleaseOverTheButton)
{
    ButtonFixture f;
    f.button->setText(L"Go");
    f.pump();
    f.tree.ui->mouseMove(3, 3);
    f.tree.ui->mouseDown(MouseButton::left);
    EXPECT_TRUE(f.button->isDown());
    f.tree.ui->mouseUp(MouseButton::left);
    EXPECT_EQ(f.clicks.size(), 1u);

    f.tree.ui->mouseDown(MouseButton::left);
    // A press followed by moving off before release gives no click, and the button is no longer
    // down.
    f.tree.ui->mouseMove(190, 90);
    f.tree.ui->mouseUp(MouseButton::left);
    EXPECT_EQ(f.clicks.size(), 1u);
    EXPECT_FALSE(f.button->isDown());
}

TEST(TextButtonTest, pressedButtonTakenOutOfTheTreeGivesUpTheMouse)
{
    ButtonFixture f;
    f.button->setText(L"Go");
    const ptr<UIComponent> other = f.tree.add(f.tree.root, Rect { 100, 50, 180, 90 });
    ClickHandler otherClicks;
    otherClicks.attach(other);
    int otherClicked = 0;
    otherClicks.onClick.connect(f.token, [&otherClicked](UIComponent&, MouseEvent&) { ++otherClicked; });
    f.pump();
    f.tree.ui->mouseMove(3, 3);
    f.tree.ui->mouseDown(MouseButton::left);
    ASSERT_EQ(f.tree.ui->getMouseCapture(), f.button);

    // The fixture keeps the button alive, as a screen swapped out keeps its members.
    f.tree.root->removeChild(f.button);
    // Removing the pressed button clears both the mouse capture and its pressed state. The release
    // that follows and the next press-release pair therefore reach the other component only.
    EXPECT_EQ(f.tree.ui->getMouseCapture(), nullptr);
    EXPECT_FALSE(f.button->isDown());
    f.tree.ui->mouseUp(MouseButton::left);
    f.tree.ui->mouseMove(150, 70);
    f.tree.ui->mouseDown(MouseButton::left);
    f.tree.ui->mouseUp(MouseButton::left);
    EXPECT_EQ(otherClicked, 1);
    EXPECT_TRUE(f.clicks.empty());
}

TEST(TextButtonTest, enterClicksOnlyAFocusableEnabledButton)
{
    ButtonFixture f;
    f.button->setText(L"Go");
    f.pump();
    f.tree.ui->setFocus(f.button);
    f.tree.ui->keyDown(KeyCode::enter);
    // A button that is not focusable ignores Enter even after focus was set on it.
    EXPECT_TRUE(f.clicks.empty());

    f.button->setFocusableWhenEnabled(true);
    f.button->setFocusable(true);
    f.pump();
    f.tree.ui->setFocus(f.button);
    f.tree.ui->keyDown(KeyCode::enter);
    ASSERT_EQ(f.clicks.size(), 1u);
    // Enter produces a buttonDown event marked with penInput 2 and an empty payload.
    EXPECT_EQ(f.clicks[0].type, MouseEventType::buttonDown);
    EXPECT_EQ(f.clicks[0].penInput, 2);
    EXPECT_EQ(f.clicks[0].payload, MetaModePayload::empty());

    f.button->setEnabled(false);
    f.pump();
    EXPECT_FALSE(f.button->isFocusable());
    // Disabling takes away focus and hit testing and switches the button to layer paint; enabling
    // again turns layer paint off.
    EXPECT_FALSE(f.button->isHitTestable());
    EXPECT_TRUE(f.button->usesLayerPaint());
    f.tree.ui->keyDown(KeyCode::enter);
    EXPECT_EQ(f.clicks.size(), 1u);
    f.button->setEnabled(true);
    f.pump();
    EXPECT_FALSE(f.button->usesLayerPaint());
}

TEST(TextButtonTest, hoverColourZeroFallsBackToTheTextColour)
{
    ButtonFixture f;
    f.button->setText(L"Go");
    f.button->setStyle<styles::TextColor>(0xff112233);
    // A hover colour of 0 counts as unset, so while hovered the label keeps the normal text
    // colour.
    f.button->setStyle<styles::TextColorHover>(0);
    f.pump();
    f.tree.ui->mouseMove(3, 3);
    f.pump();
    EXPECT_TRUE(f.button->isHovered());
    EXPECT_EQ(f.button->getLabel()->readStyle<styles::TextColor>(), 0xff112233u);
}

TEST(TextButtonGoldenTest, normalFocusedPressedAndDisabled)
{
    UiTestTree tree;
    auto window = OffscreenWindow::create(tree.ui, Size { 110, 124 });
    tree.root->setBackgroundColor(0xff202428);
    std::vector<ptr<TextButton>> buttons;
    for (int i = 0; i < 4; ++i) {
        auto button = makePtr<TextButton>();
        button->setStyles(standardTextStyle());
        button->setStyle<TextButton::BackgroundColor>(0xff37474f);
        button->setStyle<TextButton::HoveredBackgroundColor>(0xff546e7a);
        button->setStyle<TextButton::ClickedBackgroundColor>(0xff1565c0);
        button->setStyle<styles::TextColorHover>(0xffffeb3b);
        button->setText(L"Install");
        button->setIcon(L"icons/done.vec");
        button->setPadding(4, 8, 4, 8);
        button->setMarginLeftTop(6, 6 + static_cast<float>(i) * 30);
        button->setCornerRadius(4);
        tree.root->addChild(button);
        buttons.push_back(button);
    }
    // From top to bottom the four buttons show the normal, focused, pressed and disabled looks,
    // each placed 30 units below the last.
    buttons[3]->setEnabled(false);
    window->pump();
    window->pump();
    const Point press = buttons[2]->localToWindow({ 5, 5 });
    tree.ui->mouseMove(press.x, press.y);
    tree.ui->mouseDown(MouseButton::left);
    // A focused button shows the hovered look; the pointer is taken by the pressed one.
    buttons[1]->setFocusable(true);
    tree.ui->setFocus(buttons[1]);
    window->pump();
    test::expectMatchesReference(window->getBackBuffer(), "text-buttons");
}

TEST(ProgressSpinnerTest, eachRotationRepeatsOnItsOwnPeriod)
{
    UiTestTree tree;
    auto window = OffscreenWindow::create(tree.ui, Size { 50, 50 });
    auto spinner = makePtr<ProgressSpinner>();
    tree.root->addChild(spinner);
    std::int64_t now = 0;
    spinner->setClock([&now] { return now; });
    auto render = [&](std::int64_t at) {
        now = at;
        // Each render draws the spinner alone into a fresh 50 by 50 image at the given clock time.
        Image image(50, 50);
        Canvas canvas(image);
        spinner->draw(canvas);
        return image;
    };
    auto same = [](const Image& a, const Image& b) {
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x)
                if (a.pixel(x, y) != b.pixel(x, y))
                    return false;
        return true;
    };
    // The test expects a shift by this product of 4,000,000, 2777 and 2333 time units to draw
    // identical pixels. A shift of 300,000 must change the picture.
    const std::int64_t full = std::int64_t(4'000'000) * 2777 * 2333;
    EXPECT_TRUE(same(render(1'000'000), render(1'000'000 + full)));
    EXPECT_FALSE(same(render(1'000'000), render(1'300'000)));
    window->pump();
    // After a pump the spinner has asked for another frame. It takes no hits and is sized 50 by
    // 50.
    EXPECT_TRUE(spinner->isFrameRequested());
    EXPECT_FALSE(spinner->isHitTestable());
    EXPECT_EQ(spinner->getSize(), (Size { 50, 50 }));
}

} // namespace
} // namespace vld
