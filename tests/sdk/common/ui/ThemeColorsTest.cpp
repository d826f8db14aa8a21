/*
 * Tests reading theme colours from text, the HSL and linear-RGB conversions behind them, colour
 * interpolation, and the matrix for disabled content. It also tests loading colors.conf from the
 * data folder. loadColors replaces the global palette and the values derived from it, such as the
 * disabled matrix and the theme styles. The fixture therefore deletes its file and restores the
 * built-in colours after every test.
 */
#include "common/ui/ThemeColors.h"
#include "common/system/PathLayout.h"
#include "common/ui/StyleCollection.h"
#include "common/ui/StyleKeys.h"
#include "support/DeepJson.h"

#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>
#include <boost/property_tree/ptree.hpp>

#include <gtest/gtest.h>

namespace vld {
namespace {

struct ColorTextCase {
    const char* name;
    const char* text;
    Color expected;
};

class ReadThemeColorTest : public testing::TestWithParam<ColorTextCase> { };

constexpr Color unchanged = 0xFF123456;

TEST_P(ReadThemeColorTest, readsHslOrHexOrLeavesTheColour)
{
    boost::property_tree::ptree tree;
    tree.put("handle", GetParam().text);
    Color color = unchanged;
    readThemeColor(tree, "handle", color);
    EXPECT_EQ(color, GetParam().expected) << std::hex << color;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadThemeColorTest,
    testing::Values(ColorTextCase { "pureRed", "hsl 0 1 0.2126", 0xFFFF0000 },
        ColorTextCase { "pureGreen", "hsl 0.33333334 1 0.7152", 0xFF00FF00 },
        ColorTextCase { "midGrey", "hsl 0 0 0.5", 0xFFBABABA }, ColorTextCase { "white", "hsl 0 0 1", 0xFFFFFFFF },
        ColorTextCase { "black", "hsl 0 0 0", 0xFF000000 },
        ColorTextCase { "redBrighterThanRedCanBe", "hsl 0 1 0.5", 0xFFFFA1A1 },
        ColorTextCase { "extraBlanks", "hsl  0   1  0.2126 ", 0xFFFF0000 },
        ColorTextCase { "twoNumbers", "hsl 0 1", unchanged },
        ColorTextCase { "fourNumbers", "hsl 0 1 0.5 1", unchanged },
        ColorTextCase { "notANumber", "hsl x 1 0.5", unchanged }, ColorTextCase { "sixDigits", "ff8000", 0xFFFF8000 },
        ColorTextCase { "hexPrefix", "0x102030", 0xFF102030 },
        ColorTextCase { "alphaReplaced", "7f102030", 0xFF102030 },
        ColorTextCase { "outOfRange", "80102030", unchanged },
        ColorTextCase { "outOfRangeOpaque", "ff102030", unchanged },
        ColorTextCase { "numberSign", "#ff8000", unchanged }, ColorTextCase { "empty", "", unchanged }),
    [](const testing::TestParamInfo<ColorTextCase>& info) { return info.param.name; });

TEST(ThemeColorsTest, missingKeyLeavesTheColour)
{
    boost::property_tree::ptree tree;
    Color color = unchanged;
    readThemeColor(tree, "handle", color);
    EXPECT_EQ(color, unchanged);
}

TEST(ThemeColorsTest, hueWrapsByWholeTurns)
{
    const Color quarter = linearRgbToColor(hslToLinearRgb(0.25f, 0.8f, 0.4f));
    // A hue of 1.25 or -0.75 lands on the same colour as 0.25.
    EXPECT_EQ(linearRgbToColor(hslToLinearRgb(1.25f, 0.8f, 0.4f)), quarter);
    EXPECT_EQ(linearRgbToColor(hslToLinearRgb(-0.75f, 0.8f, 0.4f)), quarter);
}

TEST(ThemeColorsTest, hslOverdriveGoesTowardsWhite)
{
    const auto rgb = hslToLinearRgb(0, 1, 0.5f);
    EXPECT_FLOAT_EQ(rgb[0], 1);
    // With red already at 1, the surplus lifts green and blue to about 0.365 each.
    EXPECT_NEAR(rgb[1], 0.365f, 0.001f);
    EXPECT_NEAR(rgb[2], 0.365f, 0.001f);
}

TEST(ThemeColorsTest, negativeLinearChannelGivesZero)
{
    // A channel below 0 becomes 00, and one above 1, like 2.0, becomes ff.
    EXPECT_EQ(linearRgbToColor({ -0.5f, 2.0f, 0.0f, 1.0f }), 0xFF00FF00u);
}

TEST(ThemeColorsTest, lerpWorksPerChannel)
{
    // Each channel moves a tenth of the way and drops the fraction. Green 0x31 is 49, and 49 +
    // 0.1·(255−49) = 69.6 is stored as 0x45. Alpha blends too, from 00 to ff at t 1.
    EXPECT_EQ(lerpColor(0xFFBF312E, 0xFFFFFFFF, 0.1f), 0xFFC54542u);
    EXPECT_EQ(lerpColor(0x00000000, 0xFF0000FF, 1.0f), 0xFF0000FFu);
}

TEST(ThemeColorsTest, disabledMatrixOfTheBuiltInPalette)
{
    const ColorMatrix& matrix = disabledColorMatrix();
    // The first three entries are fixed weights times 136/256; the file test shows that factor
    // becoming 255/256 when disabled_tint is ffffff. The 78 at index 3 matches the red byte 0x4E
    // of the built-in background 0xFF4E4C4A. A loaded background of 000200 likewise puts 2/512 at
    // index 8.
    EXPECT_FLOAT_EQ(matrix.values[0], 136 * 0.2126f / 256);
    EXPECT_FLOAT_EQ(matrix.values[1], 136 * 0.7152f / 256);
    EXPECT_FLOAT_EQ(matrix.values[2], 136 * 0.0722f / 256);
    EXPECT_FLOAT_EQ(matrix.values[3], 78.0f / 512);
    EXPECT_FLOAT_EQ(matrix.values[4], 0);
    EXPECT_FLOAT_EQ(matrix.values[18], 1);
    EXPECT_FLOAT_EQ(matrix.values[19], 0);
}

TEST(ThemeColorsTest, themeStylesCarryPaletteAndTextSettings)
{
    const StyleCollection& styles = themeStyles();
    EXPECT_EQ(styles.read<styles::TextColor>(), themeColors().text);
    EXPECT_EQ(styles.read<styles::TextTypeFace>(), L"Sans");
    EXPECT_EQ(styles.read<styles::TextSize>(), 12);
    EXPECT_EQ(styles.read<styles::TextLineHeight>(), 15);
    EXPECT_EQ(styles.read<styles::AlertColor>(), 0xFFBF312Eu);
    EXPECT_EQ(styles.read<styles::DisabledColorMatrix>(), disabledColorMatrix());
    EXPECT_TRUE(styles.find<styles::HandleColor>()->hasOwnValue());
}

class LoadColorsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The file sits in the data folder where loadColors reads it, and the folder may not exist
        // yet.
        file = boost::filesystem::path(PathLayout::get().dataFolder) / "colors.conf";
        boost::filesystem::create_directories(file.parent_path());
    }

    void TearDown() override
    {
        boost::filesystem::remove(file);
        setColorsFileEnabled(true);
        // Removing the file, switching file reading back on and restoring the built-in palette
        // undo all global state a test changed.
        restoreBuiltInColors();
    }

    void writeFile(const std::string& content)
    {
        boost::filesystem::ofstream stream(file);
        stream << content;
    }

    boost::filesystem::path file;
};

TEST_F(LoadColorsTest, fileReplacesColoursAndTheDerivedValues)
{
    writeFile(R"({"main_background": "000200", "disabled_tint": "ffffff", "text": "hsl 0 0 1"})");
    loadColors();
    EXPECT_EQ(themeColors().mainBackground, 0xFF000200u);
    EXPECT_EQ(themeColors().text, 0xFFFFFFFFu);
    // Keys missing from the file keep their built-in values, as the alert colour shows. The new
    // text colour reaches themeStyles, and a fresh StyleCollection reads the new background.
    EXPECT_EQ(themeColors().alert, 0xFFBF312Eu);
    EXPECT_FLOAT_EQ(disabledColorMatrix().values[8], 2.0f / 512);
    EXPECT_FLOAT_EQ(disabledColorMatrix().values[0], 255 * 0.2126f / 256);
    EXPECT_EQ(themeStyles().read<styles::TextColor>(), 0xFFFFFFFFu);
    EXPECT_EQ(StyleCollection().read<styles::MainBackgroundColor>(), 0xFF000200u);
}

TEST_F(LoadColorsTest, brokenFileChangesNothing)
{
    for (const std::string& content : { std::string(R"({"main_background": "000200", )"),
             test::withDeepArray(R"("main_background": "000200")", 200'000) }) {
        writeFile(content);
        loadColors();
        EXPECT_EQ(themeColors().mainBackground, 0xFF4E4C4Au) << content.substr(0, 40);
    }
}

TEST_F(LoadColorsTest, switchedOffTheFileHasNoEffect)
{
    writeFile(R"({"main_background": "000200"})");
    setColorsFileEnabled(false);
    loadColors();
    // With the file switched off, loadColors keeps the built-in background although the file
    // exists.
    EXPECT_EQ(themeColors().mainBackground, 0xFF4E4C4Au);
}

} // namespace
} // namespace vld
