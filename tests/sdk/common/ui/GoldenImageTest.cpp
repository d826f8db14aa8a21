#include "UiTestTree.h"

#include "common/ui/OffscreenWindow.h"
#include "common/ui/ThemeColors.h"
#include "common/ui/graphics/Canvas.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

namespace vld {
namespace {

using test::UiTestTree;

// Channels may differ by this much per pixel (antialiasing across Cairo versions).
constexpr int tolerance = 3;

int channelDifference(Color a, Color b)
{
    int largest = 0;
    for (int shift = 0; shift < 32; shift += 8)
        largest = std::max(
            largest, std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)));
    return largest;
}

// Compares with the reference; VLD_UPDATE_GOLDEN=1 writes the reference instead.
void expectMatchesReference(const Image& rendered, const char* name)
{
    const boost::filesystem::path reference = boost::filesystem::path(VLD_UI_GOLDEN_DIR) / (std::string(name) + ".png");
    if (std::getenv("VLD_UPDATE_GOLDEN")) {
        ASSERT_TRUE(rendered.writePng(reference).ok());
        return;
    }
    const Result<Image> expected = Image::readPng(reference);
    ASSERT_TRUE(expected.ok()) << "missing reference image " << reference;
    const Image& golden = expected.value();
    int worst = 0;
    if (golden.width() == rendered.width() && golden.height() == rendered.height()) {
        for (int y = 0; y < golden.height(); ++y)
            for (int x = 0; x < golden.width(); ++x)
                worst = std::max(worst, channelDifference(golden.pixel(x, y), rendered.pixel(x, y)));
    } else {
        worst = 256;
    }
    if (worst > tolerance) {
        const boost::filesystem::path folder(VLD_UI_GOLDEN_OUTPUT_DIR);
        boost::filesystem::create_directories(folder);
        const boost::filesystem::path actual = folder / (std::string(name) + ".png");
        ASSERT_TRUE(rendered.writePng(actual).ok());
        std::cout << "Rendered image differs from " << reference.string() << "; it was written to " << actual.string()
                  << '\n';
    }
    EXPECT_LE(worst, tolerance);
}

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

    auto disabled = box(tree.root, Rect { 78, 10, 112, 44 }, theme.active);
    disabled->setCornerRadius(17);
    Paint disabledLook;
    disabledLook.colorFilter = disabledColorMatrix();
    disabled->setLayerPaint(disabledLook);

    auto clipped = box(tree.root, Rect { 78, 52, 112, 72 }, theme.controlBackground);
    clipped->setContentSizeMode(ContentSizeMode::clipContent);
    box(clipped, Rect { 20, 5, 50, 15 }, theme.alert);

    window->pump();
    expectMatchesReference(window->getBackBuffer(), "small-tree");
}

} // namespace
} // namespace vld
