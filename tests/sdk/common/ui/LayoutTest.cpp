/*
 * Checks how UIComponent sizes and places itself: width measuring from fixed size, limits, padding
 * and content; child placement by alignment, margins, padding and rounding; alignment derived from
 * margins; keepChildrenInside; hidden versus collapsed children; and how setter changes are
 * batched into update passes. Standalone components are measured directly. Placement cases build a
 * UiTestTree and read positions only after ui->update.
 */
#include "UiTestTree.h"

#include <gtest/gtest.h>

namespace vld {
namespace {

using test::CountingComponent;
using test::UiTestTree;

// fixed of -1 means no fixed width, and each of the two sides gets paddingEach.
struct MeasureCase {
    const char* name;
    float fixed;
    float minimum;
    float maximum;
    float paddingEach;
    ContentSizeMode mode;
    float content;
    float available;
    float expected;
};

class MeasureTest : public testing::TestWithParam<MeasureCase> { };

TEST_P(MeasureTest, widthFollowsFixedLimitsPaddingAndContent)
{
    const MeasureCase& c = GetParam();
    UIComponent component;
    component.setFixedWidth(c.fixed);
    component.setMinWidth(c.minimum);
    component.setMaxWidth(c.maximum);
    component.setPaddingLeft(c.paddingEach);
    component.setPaddingRight(c.paddingEach);
    component.setContentSizeMode(c.mode);
    component.setContentSize(c.content, 0);
    EXPECT_FLOAT_EQ(component.measure(Size { c.available, 0 }).width, c.expected);
}

constexpr float noMax = std::numeric_limits<float>::max();

// contentBeatsMaximumInFitMode: content 70 exceeds the maximum of 60 and still wins in fit mode,
// while clip mode caps it at 60. paddingIsTheFloor: with nothing else set, the width is 5 + 5 =
// 10. minimumAbovePadding: a minimum of 30 beats that 10. availableWithinLimits: 45 available
// under a maximum of 60 gives 45.
INSTANTIATE_TEST_SUITE_P(Cases, MeasureTest,
    testing::Values(MeasureCase { "fixedBeatsMinimum", 50, 80, noMax, 0, ContentSizeMode::fitContent, 0, 100, 50 },
        MeasureCase { "contentBeatsMaximumInFitMode", -1, 0, 60, 5, ContentSizeMode::fitContent, 70, 100, 70 },
        MeasureCase { "maximumBeatsContentInClipMode", -1, 0, 60, 5, ContentSizeMode::clipContent, 70, 100, 60 },
        MeasureCase { "paddingIsTheFloor", -1, 0, noMax, 5, ContentSizeMode::fitContent, 0, 0, 10 },
        MeasureCase { "minimumAbovePadding", -1, 30, noMax, 5, ContentSizeMode::fitContent, 0, 0, 30 },
        MeasureCase { "availableWithinLimits", -1, 0, 60, 0, ContentSizeMode::fitContent, 0, 45, 45 }),
    [](const testing::TestParamInfo<MeasureCase>& info) { return info.param.name; });

// expectedX and expectedWidth are the child's x and width inside a parent 100 wide. Margins and
// padding work on the x axis only, and the padding is also the expected y.
struct PlacementCase {
    const char* name;
    Alignment alignment;
    float marginLeft;
    float marginRight;
    float padding;
    RoundingMode rounding;
    float centerOffset;
    float expectedX;
    float expectedWidth;
};

class PlacementTest : public testing::TestWithParam<PlacementCase> { };

// A child 31 wide inside a parent 100 wide, on the x axis.
TEST_P(PlacementTest, childLandsWhereAlignmentMarginsPaddingAndRoundingPutIt)
{
    const PlacementCase& c = GetParam();
    UiTestTree tree;
    auto parent = makePtr<UIComponent>();
    parent->setFixedSize(100, 50);
    parent->setPadding(c.padding);
    auto child = makePtr<UIComponent>();
    child->setFixedHeight(10);
    child->setMinWidth(31);
    // The setMargin order is top, right, bottom, left, so only the horizontal margins vary.
    child->setMargin(0, c.marginRight, 0, c.marginLeft);
    child->setHorizontalAlignment(c.alignment);
    child->setVerticalAlignment(Alignment::start);
    child->setRoundingMode(c.rounding);
    child->setCenterOffset(c.centerOffset, 0);
    parent->addChild(child);
    tree.root->addChild(parent);
    tree.ui->update();
    EXPECT_FLOAT_EQ(child->getPosition().x, c.expectedX);
    EXPECT_FLOAT_EQ(child->getPosition().y, c.padding);
    EXPECT_FLOAT_EQ(child->getSize().width, c.expectedWidth);
}

// Centre: (100 − 31) / 2 = 34.5 rounds to 35, and with offset 2, 32.5 rounds to 33. Between
// margins 10 and 20: 10 + (70 − 31) / 2 = 29.5 gives 30. End: 100 − 4 − 31 = 65, or 55 with
// padding 10 on each side. Fill: 100 − 5 − 5 = 90 wide at 5, or 70 wide at 15 inside padding 10.
// centeredAxis leaves a start-aligned 2.4 unrounded, while both rounds 2.4 to 2 and 2.5 to 3.
INSTANTIATE_TEST_SUITE_P(Cases, PlacementTest,
    testing::Values(PlacementCase { "start", Alignment::start, 0, 0, 0, RoundingMode::centeredAxis, 0, 0, 31 },
        PlacementCase { "startWithMarginAndPadding", Alignment::start, 5, 0, 2, RoundingMode::centeredAxis, 0, 7, 31 },
        PlacementCase {
            "centreRoundsHalfAwayFromZero", Alignment::center, 0, 0, 0, RoundingMode::centeredAxis, 0, 35, 31 },
        PlacementCase { "centreOffsetMovesLeft", Alignment::center, 0, 0, 0, RoundingMode::centeredAxis, 2, 33, 31 },
        PlacementCase { "centreUnrounded", Alignment::center, 0, 0, 0, RoundingMode::none, 0, 34.5f, 31 },
        PlacementCase { "centreBetweenMargins", Alignment::center, 10, 20, 0, RoundingMode::centeredAxis, 0, 30, 31 },
        PlacementCase { "endWithMargin", Alignment::end, 0, 4, 0, RoundingMode::centeredAxis, 0, 65, 31 },
        PlacementCase { "endInsidePadding", Alignment::end, 0, 4, 10, RoundingMode::centeredAxis, 0, 55, 31 },
        PlacementCase { "fillBetweenMargins", Alignment::fill, 5, 5, 0, RoundingMode::centeredAxis, 0, 5, 90 },
        PlacementCase { "fillInsidePadding", Alignment::fill, 5, 5, 10, RoundingMode::centeredAxis, 0, 15, 70 },
        PlacementCase {
            "startNotRoundedByDefault", Alignment::start, 2.4f, 0, 0, RoundingMode::centeredAxis, 0, 2.4f, 31 },
        PlacementCase { "bothAxesRounded", Alignment::start, 2.4f, 0, 0, RoundingMode::both, 0, 2, 31 },
        PlacementCase { "bothAxesRoundedUp", Alignment::start, 2.5f, 0, 0, RoundingMode::both, 0, 3, 31 }),
    [](const testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

// apply runs setters on a fresh component, and expected is the horizontal alignment that results.
struct AnchorCase {
    const char* name;
    void (*apply)(UIComponent&);
    Alignment expected;
};

class MarginAnchorTest : public testing::TestWithParam<AnchorCase> { };

TEST_P(MarginAnchorTest, marginsDeriveTheAlignment)
{
    UIComponent component;
    GetParam().apply(component);
    EXPECT_EQ(component.getHorizontalAlignment(), GetParam().expected);
}

// A right margin alone anchors to end, a left margin to start, and both to fill. An explicit
// centre set first is kept. Setting the margins back to 0 leaves the fill anchor in place.
INSTANTIATE_TEST_SUITE_P(Cases, MarginAnchorTest,
    testing::Values(AnchorCase { "rightAloneIsEnd", [](UIComponent& c) { c.setMarginRight(3); }, Alignment::end },
        AnchorCase { "rightThenLeftIsFill",
            [](UIComponent& c) {
                c.setMarginRight(3);
                c.setMarginLeft(3);
            },
            Alignment::fill },
        AnchorCase { "leftAloneIsStart", [](UIComponent& c) { c.setMarginLeft(3); }, Alignment::start },
        AnchorCase { "explicitCentreStays",
            [](UIComponent& c) {
                c.setHorizontalAlignment(Alignment::center);
                c.setMarginRight(3);
                c.setMarginLeft(3);
            },
            Alignment::center },
        AnchorCase { "anchorsAreNeverCleared",
            [](UIComponent& c) {
                c.setMarginRight(3);
                c.setMarginLeft(0);
                c.setMarginRight(0);
            },
            Alignment::fill }),
    [](const testing::TestParamInfo<AnchorCase>& info) { return info.param.name; });

// pushedOut would reach 90 + 30 = 120, so it is moved to 100 − 30 = 70. tooWide cannot fit at all,
// so it is placed at 0 and keeps its 140 width.
TEST(LayoutTest, keepChildrenInsidePullsChildrenBackIntoTheArea)
{
    UiTestTree tree;
    auto parent = makePtr<UIComponent>();
    parent->setFixedSize(100, 50);
    parent->setKeepChildrenInside(true);
    auto pushedOut = makePtr<UIComponent>();
    pushedOut->setFixedSize(30, 10);
    pushedOut->setMarginLeft(90);
    auto tooWide = makePtr<UIComponent>();
    tooWide->setFixedSize(140, 10);
    tooWide->setMarginLeft(20);
    parent->addChild(pushedOut);
    parent->addChild(tooWide);
    tree.root->addChild(parent);
    tree.ui->update();
    EXPECT_FLOAT_EQ(pushedOut->getPosition().x, 70);
    EXPECT_FLOAT_EQ(tooWide->getPosition().x, 0);
    EXPECT_FLOAT_EQ(tooWide->getSize().width, 140);
}

TEST(LayoutTest, collapsedChildrenAreLeftOutHiddenOnesKeepTheirPlace)
{
    UiTestTree tree;
    auto parent = makePtr<UIComponent>();
    // The Rect gives left, top, right, bottom, so this child has margins 0, 0 and size 20 × 20.
    auto small = tree.add(parent, Rect { 0, 0, 20, 20 });
    auto large = tree.add(parent, Rect { 0, 0, 60, 40 });
    tree.root->addChild(parent);
    tree.ui->update();
    EXPECT_EQ(parent->getContentSize(), (Size { 60, 40 }));

    // With the second argument false, the child is hidden but still counts toward the content
    // size.
    large->setVisible(false, false);
    tree.ui->update();
    EXPECT_EQ(parent->getContentSize(), (Size { 60, 40 }));

    // With true, the child is collapsed and left out, so the parent shrinks to the remaining 20 ×
    // 20 child.
    large->setVisible(false, true);
    tree.ui->update();
    EXPECT_EQ(parent->getContentSize(), (Size { 20, 20 }));
    EXPECT_EQ(parent->getSize(), (Size { 20, 20 }));
}

TEST(LayoutTest, manySettersCostOnePropertiesPassAndOneLayout)
{
    UiTestTree tree;
    auto component = tree.add<CountingComponent>(tree.root, Rect { 0, 0, 10, 10 });
    tree.ui->update();
    // The counters are cleared after the first update so that only the changes below are counted.
    component->layoutCount = 0;
    component->propertiesChangedCount = 0;

    // Twenty rounds of four different setters between updates still cost one properties pass and
    // one layout.
    for (int i = 0; i < 20; ++i) {
        component->setPadding(static_cast<float>(i));
        component->setKeepChildrenInside(i % 2 == 0);
        component->setBackgroundColor(0xff000000u + static_cast<Color>(i));
        component->setStyle<styles::TextSize>(static_cast<float>(10 + i));
    }
    tree.ui->update();
    EXPECT_EQ(component->propertiesChangedCount, 1);
    EXPECT_EQ(component->layoutCount, 1);
}

TEST(LayoutTest, changesBelowTheThresholdQueueNothing)
{
    UiTestTree tree;
    auto component = tree.add<CountingComponent>(tree.root, Rect { 0, 0, 10, 10 });
    tree.ui->update();
    int requests = 0;
    auto token = makePtr<int>();
    tree.ui->updateRequested.then(token, [&requests] { ++requests; });

    // The first call repeats the current size. The others change values by 0.005, which is below
    // the threshold, so no update is requested.
    component->setFixedSize(10, 10);
    component->setFixedSize(10.005f, 10);
    component->setPadding(0.005f);
    component->setMarginLeftTop(0.005f, 0);
    EXPECT_FALSE(component->needsUpdate());
    EXPECT_EQ(requests, 0);
}

TEST(LayoutTest, keysInvalidatedByAHandlerAreHandledInTheSamePass)
{
    UiTestTree tree;
    auto component = tree.add<CountingComponent>(tree.root, Rect { 0, 0, 10, 10 });
    tree.ui->update();
    static const char first[] = "first";
    static const char second[] = "second";
    int secondSeen = 0;
    auto token = makePtr<int>();
    // The handler for first invalidates second while the update runs. The test expects that key to
    // be handled in the same update, with nothing left pending afterwards.
    component->onChange(first).then(token, [&component] { component->invalidate(second); });
    component->onChange(second).then(token, [&secondSeen] { ++secondSeen; });

    component->invalidate(first);
    tree.ui->update();
    EXPECT_EQ(secondSeen, 1);
    EXPECT_FALSE(component->needsUpdate());
}

TEST(LayoutTest, onChangeSharesOneSlotPerKeyList)
{
    UIComponent component;
    static const char a[] = "a";
    static const char b[] = "b";
    // The same keys in either order give the same slot, while a single-key request gives another.
    EXPECT_EQ(&component.onChange({ a, b }), &component.onChange({ b, a }));
    EXPECT_NE(&component.onChange({ a, b }), &component.onChange(a));
}

TEST(LayoutTest, rootTakesItsMarginsAsPosition)
{
    UiTestTree tree;
    // Top margin 3 and left margin 4 become the root's position (4, 3).
    tree.root->setMargin(3, 0, 0, 4);
    tree.ui->update();
    EXPECT_EQ(tree.root->getPosition(), (Point { 4, 3 }));
}

TEST(LayoutTest, parentGrowsToItsChildrenWithMarginsAndPadding)
{
    UiTestTree tree;
    auto parent = makePtr<UIComponent>();
    parent->setPadding(2, 3, 4, 5);
    tree.add(parent, Rect { 10, 20, 40, 50 });
    tree.root->addChild(parent);
    tree.ui->update();
    // left padding + left margin + width + right padding; likewise down.
    EXPECT_EQ(parent->getSize(), (Size { 5 + 10 + 30 + 3, 2 + 20 + 30 + 4 }));
}

} // namespace
} // namespace vld
