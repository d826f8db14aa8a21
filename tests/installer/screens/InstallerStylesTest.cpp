// The installer's named looks: what each sets on top of its base, that every
// call gives an independent collection, and that a merged look beats what
// the parent passes down.

#include "common/screens/InstallerStyles.h"
#include "common/system/PathLayout.h"
#include "common/ui/Label.h"
#include "common/ui/TextButton.h"
#include "common/ui/TextStyles.h"
#include "common/ui/ThemeColors.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

namespace vld {
namespace {

// Each row pairs a look's factory with the size, line height, base line, cap line and underline it
// must have. Face and weight are checked as fixed values for every look.
struct TextLook {
    const char* name;
    StyleCollection (*make)();
    float size;
    float lineHeight;
    float baseLine;
    float capLine;
    bool underline;
};

// gtest uses this `PrintTo` to show the look's name in failure messages instead of the raw bytes
// of the struct.
void PrintTo(const TextLook& look, std::ostream* out)
{
    *out << look.name;
}

class InstallerTextLookTest : public testing::TestWithParam<TextLook> { };

TEST_P(InstallerTextLookTest, lightSansWithItsLineGeometry)
{
    const TextLook& look = GetParam();
    const StyleCollection style = look.make();
    EXPECT_EQ(style.read<styles::TextTypeFace>(), L"Sans");
    EXPECT_EQ(style.read<styles::TextWeight>(), 0);
    EXPECT_EQ(style.read<styles::TextSize>(), look.size);
    EXPECT_EQ(style.read<styles::TextLineHeight>(), look.lineHeight);
    EXPECT_EQ(style.read<styles::TextBaseLine>(), look.baseLine);
    EXPECT_EQ(style.read<styles::TextCapLine>(), look.capLine);
    // Among the looks listed, only the link look is underlined.
    EXPECT_EQ(style.read<styles::TextUnderline>(), look.underline);
}

INSTANTIATE_TEST_SUITE_P(Looks, InstallerTextLookTest,
    testing::Values(TextLook { "title", titleTextStyle, 40, 41, 34, 9, false },
        TextLook { "heading", headingTextStyle, 20, 22, 18, 5, false },
        TextLook { "largeHeading", largeHeadingTextStyle, 24, 24, 20, 5, false },
        TextLook { "item", itemTextStyle, 9, 12, 10, 3, false },
        TextLook { "body", bodyTextStyle, 15, 20, 16, 5, false },
        TextLook { "link", linkTextStyle, 12, 15, 12, 4, true },
        TextLook { "primaryButton", primaryButtonStyle, 22, 27, 22, 6, false },
        TextLook { "dangerButton", dangerButtonStyle, 22, 27, 22, 6, false }),
    [](const testing::TestParamInfo<TextLook>& info) { return std::string(info.param.name); });

TEST(InstallerStylesTest, everyCallIsAFreshCopyThatLeavesTheBaseAlone)
{
    StyleCollection first = titleTextStyle();
    const StyleCollection second = titleTextStyle();
    // The copy called `first` is changed in its size and face. Neither `second` nor a new call may
    // see those changes.
    first.set<styles::TextSize>(99);
    first.set<styles::TextTypeFace>(L"Other");
    EXPECT_EQ(second.read<styles::TextSize>(), 40);
    EXPECT_EQ(titleTextStyle().read<styles::TextSize>(), 40);

    StyleCollection item = itemTextStyle();
    item.set<styles::TextLineHeight>(50);
    // `smallTextStyle` reads a line height of 12, the same as the item look. It stays 12 after the
    // item copy is set to 50.
    EXPECT_EQ(smallTextStyle().read<styles::TextLineHeight>(), 12);
    // `smallTextStyle` and `hugeTextStyle` read weight 1, while every installer look in the table
    // reads weight 0.
    EXPECT_EQ(smallTextStyle().read<styles::TextWeight>(), 1);
    EXPECT_EQ(hugeTextStyle().read<styles::TextWeight>(), 1);
    EXPECT_EQ(hugeTextStyle().read<styles::TextTypeFace>(), L"Sans");
}

// This gathers the five colours a button look sets, so that one comparison checks all of them. The
// defaulted `==` compares the members in order.
struct ButtonColors {
    Color text;
    Color textHover;
    Color background;
    Color hovered;
    Color pressed;
    friend bool operator==(const ButtonColors&, const ButtonColors&) = default;
};

template <class Source> ButtonColors buttonColors(const Source& source)
{
    // The `template` keyword is needed because `Source` is a dependent type and `read` is a member
    // template. The same helper therefore works on a collection and on a button.
    return { source.template read<styles::TextColor>(), source.template read<styles::TextColorHover>(),
        source.template read<TextButton::BackgroundColor>(), source.template read<TextButton::HoveredBackgroundColor>(),
        source.template read<TextButton::ClickedBackgroundColor>() };
}

TEST(InstallerStylesTest, buttonLooksColourTheButton)
{
    EXPECT_EQ(buttonColors(primaryButtonStyle()),
        (ButtonColors { 0xFFFFFFFF, 0xFFFFFFFF, 0xFF4CBF4A, 0xFF54D352, 0xFF4CBF4A }));
    EXPECT_EQ(buttonColors(dangerButtonStyle()),
        (ButtonColors { 0xFFFFFFFF, 0xFFFFFFFF, 0xFFBF312E, 0xFFC54542, 0xFFBF312E }));
}

class DangerLookThemeTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The theme file goes into the data folder, which is created first in case it does not
        // exist yet.
        colorsFile = boost::filesystem::path(PathLayout::get().dataFolder) / "colors.conf";
        boost::filesystem::create_directories(colorsFile.parent_path());
    }
    void TearDown() override
    {
        boost::filesystem::remove(colorsFile);
        // Removing the file alone would leave the loaded colours in effect. Restoring the built-in
        // colours keeps later tests on the default theme.
        restoreBuiltInColors();
    }

    boost::filesystem::path colorsFile;
};

TEST_F(DangerLookThemeTest, takesTheAlertColourOfTheMomentAndKeepsIt)
{
    const ptr<TextButton> button = makePtr<TextButton>();
    // The look is applied before the theme file is loaded.
    button->setStyles(dangerButtonStyle());

    boost::filesystem::ofstream(colorsFile) << R"({"alert": "102030"})";
    loadColors();
    ASSERT_EQ(themeColors().alert, 0xFF102030u);

    // The button keeps the colours the look had when it was applied, not the newly loaded alert
    // colour.
    EXPECT_EQ(button->readStyle<TextButton::BackgroundColor>(), 0xFFBF312Eu);
    EXPECT_EQ(button->readStyle<TextButton::HoveredBackgroundColor>(), 0xFFC54542u);
    const StyleCollection later = dangerButtonStyle();
    EXPECT_EQ(later.read<TextButton::BackgroundColor>(), 0xFF102030u);
    // A collection made after loading takes the new alert colour. Its hover colour is that colour
    // moved a tenth of the way toward white.
    EXPECT_EQ(later.read<TextButton::HoveredBackgroundColor>(), lerpColor(0xFF102030, 0xFFFFFFFF, 0.1f));
}

TEST(InstallerStylesTest, mergedLookBeatsTheParentsFace)
{
    const ptr<UI> ui = makePtr<UI>();
    const ptr<UIComponent> parent = ui->getRoot()->addChild(makePtr<UIComponent>());
    // The parent passes down face, weight and size. The title look merged onto the label must win
    // over all three.
    parent->setStyle<styles::TextTypeFace>(L"Calibri");
    parent->setStyle<styles::TextWeight>(2);
    parent->setStyle<styles::TextSize>(11);
    const ptr<Label> label = parent->addChild(makePtr<Label>());
    label->setStyles(titleTextStyle());
    label->setText(L"Settings");
    // This update lets the label read its styles through the parent before the checks.
    ui->update();

    EXPECT_EQ(label->readStyle<styles::TextTypeFace>(), L"Sans");
    EXPECT_EQ(label->readStyle<styles::TextWeight>(), 0);
    EXPECT_EQ(label->readStyle<styles::TextSize>(), 40);
    EXPECT_EQ(label->readStyle<styles::TextLineHeight>(), 41);
    const Font font = label->getFont();
    EXPECT_EQ(font.family, L"Sans");
    // Style weight 0 turns into font weight 300.
    EXPECT_EQ(font.weight, 300);
    EXPECT_EQ(font.size, 40);
}

} // namespace
} // namespace vld
