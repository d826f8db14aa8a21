#include "UiTestTree.h"

#include "common/ui/OffscreenWindow.h"

#include <gtest/gtest.h>

namespace vld {
namespace {

using test::UiTestTree;

// Wider than any image surface can be.
constexpr float tooWide = 40000;

TEST(SurfaceAllocationTest, surfaceThatCannotBeMadeIsANullImage)
{
    EXPECT_TRUE(Image(static_cast<int>(tooWide), 10).isNull());
    EXPECT_FALSE(Image(0, 0).isNull());
    EXPECT_FALSE(Image(3, 2).isNull());
}

TEST(SurfaceAllocationTest, windowSkipsFramesUntilItsBackBufferFitsAgain)
{
    UiTestTree tree;
    tree.root->setBackgroundColor(0xff00ff00);
    const auto window = OffscreenWindow::create(tree.ui, Size { tooWide, 10 });
    window->pump();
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
    EXPECT_EQ(window->getBackBuffer().pixel(5, 5), 0xffff0000u);
}

} // namespace
} // namespace vld
