/*
 * Checks how UIComponent and Canvas paint into an Image: background, border, shadow, corners,
 * paint outset, cached rendering, dirty regions of hidden components, and canvas layers with a
 * colour filter or alpha. PaintFixture paints one component at (10, 10) into a fresh image on each
 * call. CacheFixture instead paints into one shared image through paintCached and counts each real
 * draw via onDraw.
 */
#include "UiTestTree.h"

#include "common/ui/graphics/Canvas.h"

#include <gtest/gtest.h>

namespace vld {
namespace {

using test::UiTestTree;

constexpr Color transparent = 0;

// Paints one 20 × 20 component at (10, 10) of a 40 × 40 image.
struct PaintFixture {
    PaintFixture() { component.setFixedSize(20, 20); }

    Image paint()
    {
        Image image(40, 40);
        {
            Canvas canvas(image);
            canvas.translate(10, 10);
            component.paint(canvas);
        }
        return image;
    }

    UIComponent component;
};

TEST(PaintingTest, transparentBackgroundStillGetsBorderAndShadow)
{
    PaintFixture fixture;
    // The background alpha is zero, so the inside stays transparent. The border still covers the
    // left edge at x 10, and the shadow of alpha 0x20 still shows at x 31, right of the box.
    fixture.component.setBackgroundColor(0x00ff0000);
    fixture.component.setBorderColor(0xff00ff00);
    fixture.component.setShadowSize(2);
    const Image image = fixture.paint();
    EXPECT_EQ(image.pixel(11, 11), transparent);
    EXPECT_EQ(image.pixel(10, 20), 0xff00ff00u);
    EXPECT_EQ(colorAlpha(image.pixel(31, 20)), 0x20u);
}

TEST(PaintingTest, borderIsInsetByHalfAUnitWhateverItsWidth)
{
    PaintFixture fixture;
    fixture.component.setBorderColor(0xff0000ff);
    fixture.component.setBorderWidth(0);
    EXPECT_EQ(fixture.paint().pixel(10, 20), transparent);

    // The stroke is centred half a unit inside the edge at 10.5, so a width of 3 spans 9 to 12 and
    // covers pixels 9, 10 and 11.
    fixture.component.setBorderWidth(3);
    const Image image = fixture.paint();
    EXPECT_EQ(image.pixel(10, 20), 0xff0000ffu);
    EXPECT_EQ(image.pixel(11, 20), 0xff0000ffu);
    EXPECT_EQ(image.pixel(12, 20), transparent);
    // Half of the stroke lies outside the box.
    EXPECT_EQ(image.pixel(9, 20), 0xff0000ffu);
}

TEST(PaintingTest, shadowShowsThroughATranslucentBackgroundOnly)
{
    PaintFixture opaque;
    opaque.component.setBackgroundColor(0xff808080);
    opaque.component.setShadowSize(2);
    const Image opaqueImage = opaque.paint();
    EXPECT_EQ(opaqueImage.pixel(20, 20), 0xff808080u);
    // The shadow falls to the right and below, but not beside the top row at (31, 10).
    EXPECT_EQ(colorAlpha(opaqueImage.pixel(31, 25)), 0x20u);
    EXPECT_EQ(colorAlpha(opaqueImage.pixel(25, 31)), 0x20u);
    EXPECT_EQ(opaqueImage.pixel(31, 10), transparent);

    PaintFixture translucent;
    translucent.component.setBackgroundColor(0x80000000);
    translucent.component.setShadowSize(2);
    // Under a half-transparent background the shadow shows through, so the alpha rises above 0x80.
    EXPECT_GT(colorAlpha(translucent.paint().pixel(20, 20)), 0x80u);
}

TEST(PaintingTest, roundedCornersLeaveTheCornerPixelEmpty)
{
    PaintFixture fixture;
    fixture.component.setBackgroundColor(0xffffffff);
    fixture.component.setCornerRadius(6);
    const Image image = fixture.paint();
    EXPECT_EQ(image.pixel(10, 10), transparent);
    EXPECT_EQ(image.pixel(20, 10), 0xffffffffu);
}

TEST(PaintingTest, paintOutsetIsTheShadowRoundedUpPlusTheExtra)
{
    UIComponent component;
    component.setShadowSize(2.2f);
    component.setPaintOutset(1);
    // The shadow 2.2 rounds up to 3, plus the extra 1, gives 4.
    EXPECT_EQ(component.getPaintOutset(), 4);
}

// Counts how often the cached component really paints.
struct CacheFixture {
    CacheFixture()
    {
        component.setFixedSize(10, 10);
        component.setBackgroundColor(0xff00ff00);
        component.setCachedRendering(true);
        component.onDraw.connect(token, [this](UIComponent&, Canvas&) { ++draws; });
    }

    void paintAt(float x, float y)
    {
        Canvas canvas(image);
        canvas.translate(x, y);
        component.paintCached(canvas, 1.0f);
    }

    UIComponent component;
    Image image { 40, 40 };
    ptr<int> token = makePtr<int>();
    int draws = 0;
};

TEST(PaintingTest, cacheIsReusedForWholePixelMovesOnly)
{
    CacheFixture fixture;
    fixture.paintAt(5, 5);
    EXPECT_EQ(fixture.draws, 1);
    EXPECT_EQ(fixture.image.pixel(6, 6), 0xff00ff00u);
    // Moving by whole pixels reuses the cached image, which now covers x 8 to 18. The half-pixel
    // move at 8.5 renders again.
    fixture.paintAt(8, 5);
    EXPECT_EQ(fixture.draws, 1);
    EXPECT_EQ(fixture.image.pixel(17, 6), 0xff00ff00u);
    fixture.paintAt(8.5f, 5);
    EXPECT_EQ(fixture.draws, 2);
}

TEST(PaintingTest, cacheIsRenderedAgainAfterARepaintButNotForALayerPaint)
{
    CacheFixture fixture;
    fixture.paintAt(5, 5);
    // A changed layer paint still uses the cache, but a changed background renders again.
    fixture.component.setLayerPaint(Paint::fill(0x80000000));
    fixture.paintAt(5, 5);
    EXPECT_EQ(fixture.draws, 1);
    fixture.component.setBackgroundColor(0xff0000ff);
    fixture.paintAt(5, 5);
    EXPECT_EQ(fixture.draws, 2);
    EXPECT_EQ(fixture.image.pixel(6, 6), 0xff0000ffu);
}

TEST(PaintingTest, hiddenComponentsRepaintOnlyWhenForced)
{
    UiTestTree tree;
    auto component = tree.add(tree.root, Rect { 10, 10, 20, 20 });
    tree.ui->update();
    component->setVisible(false, false);
    tree.ui->update();
    // A hidden component adds nothing to the dirty region unless forced, and then adds its own
    // rect.
    component->invalidateWindowRect(false);
    EXPECT_TRUE(tree.ui->getDirtyRegion().isEmpty());
    component->invalidateWindowRect(true);
    EXPECT_EQ(tree.ui->getDirtyRegion().bounds(), (IntRect { 10, 10, 20, 20 }));
}

TEST(PaintingTest, layerWithColourMatrixFiltersItsContent)
{
    Image image(4, 4);
    {
        Canvas canvas(image);
        Paint layer;
        ColorMatrix swapRedAndBlue;
        // Read as four rows of five, the matrix maps red to blue's value, keeps green and alpha,
        // and maps blue to red's value, so red fill comes out blue.
        swapRedAndBlue.values = { 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0 };
        layer.colorFilter = swapRedAndBlue;
        canvas.saveLayer(Rect { 0, 0, 4, 4 }, layer);
        canvas.drawRect(Rect { 0, 0, 4, 4 }, Paint::fill(0xffff0000));
        canvas.restore();
    }
    EXPECT_EQ(image.pixel(1, 1), 0xff0000ffu);
}

TEST(PaintingTest, layerAlphaFadesItsContent)
{
    Image image(4, 4);
    {
        Canvas canvas(image);
        canvas.saveLayer(Rect { 0, 0, 4, 4 }, Paint::fill(0x80000000));
        canvas.drawRect(Rect { 0, 0, 4, 4 }, Paint::fill(0xffffffff));
        canvas.restore();
    }
    // Layer alpha 0x80 fades opaque white to about 0x80, with 1 allowed for rounding.
    EXPECT_NEAR(static_cast<int>(colorAlpha(image.pixel(1, 1))), 0x80, 1);
}

} // namespace
} // namespace vld
