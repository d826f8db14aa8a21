/*
 * Tests version formatting, the text style presets, and how a component's font comes from weight,
 * size and typeface styles inherited down the tree.
 */
#include "UiTestTree.h"

#include "common/ui/FormatVersion.h"
#include "common/ui/TextStyles.h"

#include <gtest/gtest.h>

namespace vld {
namespace {

using test::UiTestTree;

struct VersionCase {
    std::uint32_t version;
    const wchar_t* text;
};

class FormatVersionTest : public testing::TestWithParam<VersionCase> { };

TEST_P(FormatVersionTest, fieldsAreWrittenInDecimal)
{
    EXPECT_EQ(formatVersion(GetParam().version), GetParam().text);
}

// The top 16 bits, the next 8 and the low 8 print as decimal fields: 0x00010203 gives 1.2.3 and
// 0xFFFFFFFF gives 65535.255.255.
INSTANTIATE_TEST_SUITE_P(Versions, FormatVersionTest,
    testing::Values(VersionCase { 0, L"0.0.0" }, VersionCase { 0x00010203, L"1.2.3" },
        VersionCase { 0x000A0000, L"10.0.0" }, VersionCase { 0x0000FFFF, L"0.255.255" },
        VersionCase { 0xFFFFFFFF, L"65535.255.255" }));

TEST(TextStylesTest, presetsCarryTheirLineGeometry)
{
    const StyleCollection& huge = hugeTextStyle();
    EXPECT_EQ(huge.read<styles::TextSize>(), 22);
    EXPECT_EQ(huge.read<styles::TextBaseLine>(), 22);
    EXPECT_EQ(huge.read<styles::TextCapLine>(), 6);
    EXPECT_EQ(huge.read<styles::TextLineHeight>(), 27);
    EXPECT_EQ(huge.read<styles::TextTypeFace>(), L"Sans");
    EXPECT_EQ(smallTextStyle().read<styles::TextLineHeight>(), 12);
    EXPECT_EQ(standardTextStyle().read<styles::TextSize>(), 12);
    // The monospace preset sets no weight of its own, so a component using it inherits the weight
    // from above.
    EXPECT_EQ(monospaceTextStyle().find<styles::TextWeight>(), nullptr);
    EXPECT_EQ(monospaceTextStyle().read<styles::TextTypeFace>(), L"Lucida Console");
}

TEST(TextStylesTest, fontFollowsWeightAndMonospaceKeepsTheOuterWeight)
{
    UiTestTree tree;
    auto outer = tree.add(tree.root, Rect { 0, 0, 10, 10 });
    auto inner = tree.add(outer, Rect { 0, 0, 10, 10 });
    // With no styles set, a component gets weight 400 and size 10.
    EXPECT_EQ(inner->getFont().weight, 400);
    EXPECT_EQ(inner->getFont().size, 10);
    EXPECT_TRUE(inner->getFont().typeface);

    // TextWeight 0, 1 and 2 map to weights 300, 400 and 700. Any other value, such as 5, gives
    // 400.
    for (const auto& [weight, expected] : { std::pair { 0, 300 }, { 1, 400 }, { 2, 700 }, { 5, 400 } }) {
        outer->setStyle<styles::TextWeight>(weight);
        tree.ui->update();
        EXPECT_EQ(outer->getFont().weight, expected) << weight;
    }
    outer->setStyles(hugeTextStyle());
    outer->setStyle<styles::TextWeight>(2);
    inner->setStyles(monospaceTextStyle());
    tree.ui->update();
    const Font font = inner->getFont();
    // The inner component keeps the outer bold weight and gets size 12 rather than the outer huge
    // preset's 22. Its requested face resolves to the installed DejaVu Sans Mono family.
    EXPECT_EQ(font.weight, 700);
    EXPECT_EQ(font.size, 12);
    EXPECT_EQ(font.typeface->familyName(), "DejaVu Sans Mono");
}

} // namespace
} // namespace vld
