/*
 * Checks how the static bitmap sizes itself and draws in natural, fit and nine-patch modes. filled
 * makes a plain picture of one colour to use as input. The fit test reads pixels from the
 * offscreen back buffer to find where the picture was drawn, then re-runs layout to check that its
 * minimum size stays stable. The nine-patch test draws one three-colour frame at three sizes and
 * compares the whole frame with a reference image.
 */
#include "GoldenImage.h"
#include "UiTestTree.h"

#include "common/ui/OffscreenWindow.h"
#include "common/ui/StaticBitmap.h"
#include "common/ui/graphics/Canvas.h"

#include <gtest/gtest.h>

namespace vld {
namespace {

using test::UiTestTree;

// Returns an image of the given size painted all in one colour.
Image filled(int width, int height, Color color)
{
    Image image(width, height);
    Canvas canvas(image);
    canvas.drawColor(color);
    return image;
}

TEST(StaticBitmapTest, naturalModeTakesThePictureSize)
{
    UiTestTree tree;
    auto bitmap = makePtr<StaticBitmap>();
    bitmap->setFixedSize(7, 7);
    tree.root->addChild(bitmap);
    tree.ui->update();
    EXPECT_EQ(bitmap->getSize(), (Size { 7, 7 }));
    // In natural mode the picture's size overrides the fixed 7 × 7.
    bitmap->setImage(filled(20, 10, 0xff00ff00));
    tree.ui->update();
    EXPECT_EQ(bitmap->getSize(), (Size { 20, 10 }));
}

TEST(StaticBitmapTest, fitDrawsCentredAndItsMinimumNeverGrowsFromItsOwnResult)
{
    UiTestTree tree;
    auto window = OffscreenWindow::create(tree.ui, Size { 100, 40 });
    auto bitmap = makePtr<StaticBitmap>();
    bitmap->setImage(filled(20, 10, 0xff0000ff));
    bitmap->setMode(StaticBitmap::fit);
    bitmap->setFixedSize(100, 40);
    tree.root->addChild(bitmap);
    window->pump();
    EXPECT_EQ(bitmap->getSize(), (Size { 100, 40 }));
    // 20 × 10 fitted into 100 × 40 is drawn 80 × 40 at (10, 0).
    const Image& frame = window->getBackBuffer();
    EXPECT_EQ(frame.pixel(9, 20), 0u);
    EXPECT_EQ(frame.pixel(10, 20), 0xff0000ffu);
    EXPECT_EQ(frame.pixel(89, 39), 0xff0000ffu);
    EXPECT_EQ(frame.pixel(90, 20), 0u);
    // Repeated layout passes must not let the bitmap feed its own result back in and grow.
    for (int pass = 0; pass < 5; ++pass) {
        bitmap->invalidate(propertyKeys::layout);
        window->pump();
    }
    EXPECT_EQ(bitmap->getSize(), (Size { 100, 40 }));
    EXPECT_EQ(bitmap->getMinSize(), (Size { 80, 40 }));

    // A filled width gives the height by the aspect ratio.
    bitmap->clearFixedSize();
    bitmap->setHorizontalAlignment(Alignment::fill);
    window->pump();
    window->pump();
    // 100 wide across the window gives 100 × 10 / 20 = 50 high, and the width sets no minimum.
    EXPECT_EQ(bitmap->getMinSize(), (Size { 0, 50 }));
}

TEST(StaticBitmapTest, ninePatchAtThreeSizes)
{
    // A 12 × 12 frame: 4-pixel corners in one colour, edges in another, a centre in a third.
    Image patch(12, 12);
    {
        Canvas canvas(patch);
        canvas.drawColor(0xffe57373);
        canvas.drawRect(Rect { 4, 0, 8, 12 }, Paint::fill(0xff81c784));
        canvas.drawRect(Rect { 0, 4, 12, 8 }, Paint::fill(0xff81c784));
        canvas.drawRect(Rect { 4, 4, 8, 8 }, Paint::fill(0xff64b5f6));
    }
    UiTestTree tree;
    auto window = OffscreenWindow::create(tree.ui, Size { 120, 60 });
    tree.root->setBackgroundColor(0xff202428);
    // The three places give sizes of 6 × 6, 24 × 24 and 70 × 50.
    const Rect places[] = { { 4, 4, 10, 10 }, { 16, 4, 40, 28 }, { 46, 4, 116, 54 } };
    for (const Rect& place : places) {
        auto bitmap = tree.add<StaticBitmap>(tree.root, place);
        bitmap->setImage(patch);
        bitmap->setMode(StaticBitmap::ninePatch);
        // The centre cell spans pixels 4..8 on both axes, which marks the 4-pixel corners.
        bitmap->setNineCentre(IntRect { 4, 4, 8, 8 });
        bitmap->setSampling(ImageFilter::nearest);
    }
    window->pump();
    test::expectMatchesReference(window->getBackBuffer(), "nine-patch");
}

} // namespace
} // namespace vld
