/*
 * Renders a small UI tree into a 120×80 offscreen window and compares its back buffer with the
 * "small-tree" reference. The tree covers a rounded, bordered and shadowed panel, custom onDraw
 * painting with a gradient and simple shapes, a layer color filter, and a child clipped by its
 * parent. Any change to the geometry or colors here needs the reference to be regenerated.
 */
#include "GoldenImage.h"
#include "UiTestTree.h"

#include "common/ui/OffscreenWindow.h"
#include "common/ui/ThemeColors.h"
#include "common/ui/graphics/Canvas.h"

#include <gtest/gtest.h>

namespace vld {
namespace {

using test::expectMatchesReference;
using test::UiTestTree;

// Treats the rect as left, top, right, bottom. The left and top become margins and the difference
// becomes the fixed size, so Rect { 6, 6, 70, 56 } gives a 64×50 box at (6, 6) in its parent.
ptr<UIComponent> box(const ptr<UIComponent>& parent, Rect rect, Color background)
{
    auto component = makePtr<UIComponent>();
    component->setFixedSize(rect.width(), rect.height());
    component->setMarginLeftTop(rect.left, rect.top);
    component->setBackgroundColor(background);
    parent->addChild(component);
    return component;
}

TEST(GoldenImageTest, smallTreeRendersLikeItsReference)
{
    UiTestTree tree;
    auto window = OffscreenWindow::create(tree.ui, Size { 120, 80 });
    const ThemeColors& theme = themeColors();
    tree.root->setBackgroundColor(theme.windowBackground);

    auto panel = box(tree.root, Rect { 6, 6, 70, 56 }, theme.panelBackground);
    panel->setCornerRadius(6);
    panel->setBorderColor(theme.foreground);
    panel->setShadowSize(3);

    auto gradient = box(panel, Rect { 6, 6, 58, 22 }, 0);
    // Both onDraw connections use this token, which stays alive until after pump() has drawn the
    // frame.
    auto token = makePtr<int>();
    gradient->onDraw.connect(token, [](UIComponent& c, Canvas& canvas) {
        Paint paint = Paint::fill(0xff000000);
        paint.gradient
            = LinearGradient { { 0, 0 }, { c.getSize().width, 0 }, { { 0, 0xff71aaff }, { 1, 0xffbf312e } } };
        canvas.drawRoundRect(Rect::fromSize(c.getSize()), CornerRadii { { 3, 3, 3, 3 } }, paint);
    });

    auto shapes = box(panel, Rect { 6, 28, 58, 44 }, 0);
    shapes->onDraw.connect(token, [](UIComponent&, Canvas& canvas) {
        canvas.drawCircle({ 8, 8 }, 6, Paint::fill(0xff61bd54));
        canvas.drawLine({ 18, 2 }, { 30, 14 }, Paint::stroke(0xffeeeeee, 2));
        Path triangle;
        triangle.moveTo({ 36, 14 });
        triangle.lineTo({ 44, 2 });
        triangle.lineTo({ 52, 14 });
        triangle.close();
        canvas.drawPath(triangle, Paint::fill(0xffdfcb55));
    });

    // This box is 34×34, so the corner radius of 17 below makes it a circle.
    auto disabled = box(tree.root, Rect { 78, 10, 112, 44 }, theme.active);
    disabled->setCornerRadius(17);
    Paint disabledLook;
    // As a layer paint, the color filter applies to everything the component draws.
    disabledLook.colorFilter = disabledColorMatrix();
    disabled->setLayerPaint(disabledLook);

    auto clipped = box(tree.root, Rect { 78, 52, 112, 72 }, theme.controlBackground);
    // The child spans x 20 to 50 in a parent that is 34 wide, so its right 16 pixels are cut off.
    clipped->setContentSizeMode(ContentSizeMode::clipContent);
    box(clipped, Rect { 20, 5, 50, 15 }, theme.alert);

    // Lays out and draws once, so the back buffer holds the finished frame before the comparison.
    window->pump();
    expectMatchesReference(window->getBackBuffer(), "small-tree");
}

} // namespace
} // namespace vld
