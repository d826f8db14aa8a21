/*
 * Tests layout in the list, grid and flow containers: gaps, shared free space, column counts,
 * stretch columns and wrapping. A final test renders a mixed layout and compares it with a
 * reference image. The child helper adds a fixed-size component, and each test runs ui->update so
 * that positions and sizes are laid out before they are read.
 */
#include "GoldenImage.h"
#include "UiTestTree.h"

#include "common/ui/FlowContainer.h"
#include "common/ui/GridContainer.h"
#include "common/ui/ListContainer.h"
#include "common/ui/OffscreenWindow.h"

#include <gtest/gtest.h>

namespace vld {
namespace {

using test::UiTestTree;

// Adds a new child of the given fixed size to parent and returns it, so a test can inspect its
// layout.
ptr<UIComponent> child(const ptr<UIComponent>& parent, float width, float height)
{
    auto c = makePtr<UIComponent>();
    c->setFixedSize(width, height);
    parent->addChild(c);
    return c;
}

TEST(ListContainerTest, zeroExtentChildGetsNoGap)
{
    UiTestTree tree;
    auto list = makePtr<VListContainer>();
    list->setFixedSize(100, 300);
    list->setSpacing(10);
    tree.root->addChild(list);
    auto a = child(list, 20, 50);
    auto b = child(list, 20, 0);
    auto c = child(list, 20, 50);
    tree.ui->update();
    EXPECT_EQ(a->getPosition().y, 0);
    // The zero-height child takes no gap: b sits right after a at 50, c follows one 10 px gap at
    // 60, and the content is 50 + 0 + 10 + 50 = 110.
    EXPECT_EQ(b->getPosition().y, 50);
    EXPECT_EQ(c->getPosition().y, 60);
    EXPECT_EQ(list->getContentSize().height, 110);
}

TEST(ListContainerTest, fillingChildrenShareFreeSpaceWithRemainders)
{
    UiTestTree tree;
    auto list = makePtr<VListContainer>();
    list->setFixedSize(100, 10);
    tree.root->addChild(list);
    std::vector<ptr<UIComponent>> fills;
    for (int i = 0; i < 3; ++i) {
        auto c = makePtr<UIComponent>();
        c->setVerticalAlignment(Alignment::fill);
        list->addChild(c);
        fills.push_back(c);
    }
    tree.ui->update();
    EXPECT_EQ(fills[0]->getSize().height, 3);
    EXPECT_EQ(fills[1]->getSize().height, 3);
    // 10 px among three filling children gives 3 each, and the remaining 1 px goes to the last,
    // which starts at 3 + 3 = 6.
    EXPECT_EQ(fills[2]->getSize().height, 4);
    EXPECT_EQ(fills[2]->getPosition().y, 6);
}

TEST(ListContainerTest, indefiniteMainAxisSharesNothingAndCollapsedChildrenVanish)
{
    UiTestTree tree;
    auto list = makePtr<HListContainer>();
    list->setPadding(2);
    tree.root->addChild(list);
    auto filler = makePtr<UIComponent>();
    filler->setHorizontalAlignment(Alignment::fill);
    list->addChild(filler);
    child(list, 30, 10);
    tree.ui->update();
    // Without a fixed width there is no free space, so the filler gets 0. The size is the 30 × 10
    // child plus 2 px of padding on each side, giving 34 × 14.
    EXPECT_EQ(filler->getSize().width, 0);
    EXPECT_EQ(list->getSize(), (Size { 34, 14 }));

    for (const ptr<UIComponent>& c : list->getChildren())
        c->setVisibility(Visibility::collapsed);
    tree.ui->update();
    // When every child is collapsed, only the padding remains: 4 × 4.
    EXPECT_EQ(list->getContentSize(), (Size { 4, 4 }));
}

TEST(GridContainerTest, columnsBelowOneBecomeOneColumn)
{
    UiTestTree tree;
    auto grid = makePtr<GridContainer>(1);
    grid->setColumnCount(0);
    tree.root->addChild(grid);
    auto a = child(grid, 10, 10);
    auto b = child(grid, 10, 10);
    tree.ui->update();
    // A column count of 0 reads back as 1, so b stacks under a and the minimum size is 10 × 20.
    EXPECT_EQ(grid->getColumnCount(), 1);
    EXPECT_EQ(b->getPosition(), (Point { 0, 10 }));
    EXPECT_EQ(grid->getMinSize(), (Size { 10, 20 }));
}

TEST(GridContainerTest, columnOrderCountsCollapsedChildrenInRows)
{
    UiTestTree tree;
    auto grid = makePtr<GridContainer>(0);
    tree.root->addChild(grid);
    std::vector<ptr<UIComponent>> cells;
    for (int i = 0; i < 5; ++i)
        cells.push_back(child(grid, 10, 10));
    cells[1]->setVisibility(Visibility::collapsed);
    cells[3]->setVisibility(Visibility::collapsed);
    tree.ui->update();
    // Three rows; the three children that take part fill the first column.
    EXPECT_EQ(cells[0]->getPosition(), (Point { 0, 0 }));
    EXPECT_EQ(cells[2]->getPosition(), (Point { 0, 10 }));
    EXPECT_EQ(cells[4]->getPosition(), (Point { 0, 20 }));
}

TEST(GridContainerTest, stretchColumnTakesAllExtraWidth)
{
    UiTestTree tree;
    auto grid = makePtr<GridContainer>(1);
    grid->setFixedSize(100, 10);
    grid->setStretchColumn(1);
    tree.root->addChild(grid);
    auto a = child(grid, 30, 10);
    auto b = makePtr<UIComponent>();
    b->setMinSize(30, 10);
    b->setHorizontalAlignment(Alignment::fill);
    grid->addChild(b);
    tree.ui->update();
    EXPECT_EQ(a->getSize().width, 30);
    EXPECT_EQ(b->getPosition().x, 30);
    // The stretch column takes all the remaining width, 100 − 30 = 70, and starts right after
    // column 0.
    EXPECT_EQ(b->getSize().width, 70);
}

// The flow's fixed width, and the number of rows that four 50 px children are expected to form at
// that width.
struct FlowCase {
    float width;
    int rows;
};

class FlowContainerTest : public testing::TestWithParam<FlowCase> { };

TEST_P(FlowContainerTest, wrapsWhenAChildReachesTheWidth)
{
    UiTestTree tree;
    auto flow = makePtr<FlowContainer>();
    flow->setFixedWidth(GetParam().width);
    tree.root->addChild(flow);
    std::vector<ptr<UIComponent>> items;
    for (int i = 0; i < 4; ++i)
        items.push_back(child(flow, 50, 10));
    tree.ui->update();
    // The last item's bottom edge equals the row count times the 10 px row height.
    EXPECT_EQ(items.back()->getPosition().y + 10, static_cast<float>(GetParam().rows) * 10);
    EXPECT_EQ(flow->getContentSize().height, static_cast<float>(GetParam().rows) * 10);
}

INSTANTIATE_TEST_SUITE_P(Widths, FlowContainerTest,
    testing::Values(
        FlowCase { 0, 4 }, FlowCase { 100, 4 }, FlowCase { 101, 2 }, FlowCase { 200, 2 }, FlowCase { 201, 1 }));

TEST(ContainersTest, rowColumnGridAndFlowWithAlignment)
{
    UiTestTree tree;
    auto window = OffscreenWindow::create(tree.ui, Size { 160, 120 });
    tree.root->setBackgroundColor(0xff1e1e1e);
    auto columns = makePtr<HListContainer>();
    columns->setHorizontalAlignment(Alignment::fill);
    columns->setVerticalAlignment(Alignment::fill);
    columns->setPadding(4);
    columns->setSpacing(4);
    tree.root->addChild(columns);
    // The fixed size is cleared on each axis set to fill, so that alignment can stretch the box.
    auto box = [](const ptr<UIComponent>& parent, float w, float h, Color color, Alignment x, Alignment y) {
        auto c = makePtr<UIComponent>();
        c->setFixedSize(w, h);
        if (x == Alignment::fill)
            c->clearFixedWidth();
        if (y == Alignment::fill)
            c->clearFixedHeight();
        c->setHorizontalAlignment(x);
        c->setVerticalAlignment(y);
        c->setBackgroundColor(color);
        parent->addChild(c);
        return c;
    };
    auto column = makePtr<VListContainer>();
    column->setVerticalAlignment(Alignment::fill);
    column->setSpacing(3);
    column->setBackgroundColor(0xff333333);
    columns->addChild(column);
    box(column, 10, 10, 0xffe57373, Alignment::start, Alignment::start);
    box(column, 14, 10, 0xff81c784, Alignment::center, Alignment::start);
    box(column, 10, 20, 0xff64b5f6, Alignment::end, Alignment::fill);
    box(column, 30, 10, 0xffffd54f, Alignment::fill, Alignment::start);

    auto grid = makePtr<GridContainer>(1);
    grid->setColumnSpacing(2);
    grid->setRowSpacing(2);
    grid->setColumnCount(3);
    columns->addChild(grid);
    // Seven cells in three columns make three rows, with widths of 8, 12 or 16 and heights of 8 or
    // 12, so the column and row sizes differ.
    for (int i = 0; i < 7; ++i)
        box(grid, 8 + static_cast<float>(i % 3) * 4, 8 + static_cast<float>(i % 2) * 4, 0xffba68c8,
            i % 2 ? Alignment::center : Alignment::start, Alignment::end);

    auto flow = makePtr<FlowContainer>();
    flow->setHorizontalAlignment(Alignment::fill);
    flow->setHorizontalSpacing(3);
    flow->setVerticalSpacing(3);
    flow->setBackgroundColor(0xff333333);
    columns->addChild(flow);
    for (int i = 0; i < 9; ++i)
        box(flow, 10 + static_cast<float>(i % 4) * 5, 8 + static_cast<float>(i % 3) * 3, 0xff4db6ac, Alignment::start,
            Alignment::center);

    auto row = makePtr<HListContainer>();
    row->setFixedSize(150, 20);
    // The separate row sits 96 px down, below the column layout, and gives four 20 × 10 boxes a
    // fixed 150 × 20 area to align within.
    row->setMarginLeftTop(4, 96);
    row->setSpacing(4);
    row->setBackgroundColor(0xff444444);
    tree.root->addChild(row);
    box(row, 20, 10, 0xffe57373, Alignment::start, Alignment::start);
    box(row, 20, 10, 0xff81c784, Alignment::fill, Alignment::center);
    box(row, 20, 10, 0xff64b5f6, Alignment::start, Alignment::end);
    box(row, 20, 10, 0xffffd54f, Alignment::fill, Alignment::fill);

    window->pump();
    window->pump();
    test::expectMatchesReference(window->getBackBuffer(), "containers");
}

} // namespace
} // namespace vld
