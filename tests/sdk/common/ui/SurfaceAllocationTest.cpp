/*
 * Checks what happens when cairo cannot make an image surface. An Image that is too wide comes out
 * null instead of failing. Image::adopt takes over ARGB32 image surfaces and releases every other
 * kind. An offscreen window draws nothing until its size fits again. A component that asks for
 * cached rendering still paints when no cache can be made.
 */
#include "UiTestTree.h"

#include "common/ui/OffscreenWindow.h"

#include <cairo.h>
#include <gtest/gtest.h>

namespace vld {
namespace {

using test::UiTestTree;

// Wider than any image surface can be.
constexpr float tooWide = 40000;

TEST(SurfaceAllocationTest, surfaceThatCannotBeMadeIsANullImage)
{
    EXPECT_TRUE(Image(static_cast<int>(tooWide), 10).isNull());
    // A zero-by-zero image still counts as made; only a failed allocation gives a null image.
    EXPECT_FALSE(Image(0, 0).isNull());
    EXPECT_FALSE(Image(3, 2).isNull());
}

TEST(SurfaceAllocationTest, adoptedSurfaceKeepsItsPixelsAndOnlyArgbImagesAreTaken)
{
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 3);
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    const Image adopted = Image::adopt(argb);
    ASSERT_FALSE(adopted.isNull());
    EXPECT_EQ(adopted.cairoSurface(), argb);
    // The surface was painted opaque blue, so in ARGB32 order the pixel reads back with alpha 0xff
    // and blue 0xff.
    EXPECT_EQ(adopted.pixel(2, 1), 0xff0000ffu);

    // Each of these is released by adopt: the leak checker would tell otherwise.
    const cairo_rectangle_t extents { 0, 0, 4, 3 };
    // The refused surfaces are an RGB24 image, an ARGB32 image too wide for cairo, and a recording
    // surface, which is not an image surface.
    for (cairo_surface_t* refused : { cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 3),
             cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(tooWide), 10),
             cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents) })
        EXPECT_TRUE(Image::adopt(refused).isNull());
    EXPECT_TRUE(Image::adopt(nullptr).isNull());
}

TEST(SurfaceAllocationTest, windowSkipsFramesUntilItsBackBufferFitsAgain)
{
    UiTestTree tree;
    tree.root->setBackgroundColor(0xff00ff00);
    const auto window = OffscreenWindow::create(tree.ui, Size { tooWide, 10 });
    window->pump();
    // While the window is 40000 wide the pump makes no back buffer. After the shrink, the next
    // pump makes one and paints the root's green background into it.
    EXPECT_TRUE(window->getBackBuffer().isNull());
    window->setClientSize(Size { 20, 10 });
    window->pump();
    ASSERT_FALSE(window->getBackBuffer().isNull());
    EXPECT_EQ(window->getBackBuffer().pixel(5, 5), 0xff00ff00u);
}

TEST(SurfaceAllocationTest, cachedComponentWithoutCachePaintsDirectly)
{
    UiTestTree tree;
    const auto wide = makePtr<UIComponent>();
    wide->setFixedSize(tooWide, 20);
    wide->setBackgroundColor(0xffff0000);
    wide->setCachedRendering(true);
    tree.root->addChild(wide);
    const auto window = OffscreenWindow::create(tree.ui, Size { 40, 20 });
    window->pump();
    // The component is too wide for a cache surface, yet its red background still reaches the back
    // buffer.
    EXPECT_EQ(window->getBackBuffer().pixel(5, 5), 0xffff0000u);
}

} // namespace
} // namespace vld
