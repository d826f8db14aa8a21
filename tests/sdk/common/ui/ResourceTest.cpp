/*
 * Tests resource lookup by name, the choice of sans font file and typeface by style, the one-time
 * graphics setup, and image decoding. Resource::get keeps a cache keyed by the exact spelling
 * given, while matching the name without regard to case. Typefaces are found by a key built from
 * the family and style, and fall back to the default face when a family is unknown. The decode
 * test writes a PNG into a scratch folder, reads its bytes back and checks both the good image and
 * several bad inputs.
 */
#include "common/ui/Resource.h"
#include "common/ui/GraphicsCaches.h"
#include "common/ui/graphics/Canvas.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "support/TemporaryRoot.h"

#include <fstream>
#include <iterator>

namespace vld {
namespace {

TEST(ResourceTest, namesMatchWithoutRegardToCaseButCacheEachSpelling)
{
    // Clears the cache so that the size check further down counts only this test's two lookups.
    Resource::clearCache();
    const Resource& lower = Resource::get(L"eula.txt");
    const Resource& upper = Resource::get(L"EULA.TXT");
    EXPECT_FALSE(lower.data.empty());
    EXPECT_EQ(lower.data, upper.data);
    // The two spellings give separate cache entries that hold the same data.
    EXPECT_NE(&lower, &upper);
    // A cached entry keeps the spelling it was asked for.
    EXPECT_EQ(lower.name, L"eula.txt");
    EXPECT_EQ(Resource::cacheSize(), 2u);
    EXPECT_EQ(&Resource::get(L"eula.txt"), &lower);
}

TEST(ResourceTest, missingNameGivesOneCachedEmptyResource)
{
    const Resource& missing = Resource::get(L"icons/no-such-icon.vec");
    EXPECT_TRUE(missing.data.empty());
    // A missing name is cached as well, so each later lookup returns the same empty entry.
    EXPECT_EQ(&Resource::get(L"icons/no-such-icon.vec"), &missing);
    EXPECT_FALSE(Resource::exists(L"icons/no-such-icon.vec"));
    // exists matches without regard to case, just as get does.
    EXPECT_TRUE(Resource::exists(L"Fonts/Roboto-Bold.TTF"));
}

struct SansCase {
    FontStyle style;
    const wchar_t* resource;
};

class SansFontTest : public testing::TestWithParam<SansCase> { };

TEST_P(SansFontTest, styleChoosesTheRobotoFile)
{
    EXPECT_EQ(sansFontResource(GetParam().style), GetParam().resource);
}

INSTANTIATE_TEST_SUITE_P(Styles, SansFontTest,
    testing::Values(SansCase { { 300, 5, FontSlant::upright }, L"fonts/Roboto-Regular.ttf" },
        SansCase { { 400, 5, FontSlant::upright }, L"fonts/Roboto-Regular.ttf" },
        SansCase { { 401, 5, FontSlant::upright }, L"fonts/Roboto-Bold.ttf" },
        SansCase { { 400, 5, FontSlant::oblique }, L"fonts/Roboto-Italic.ttf" },
        SansCase { { 700, 5, FontSlant::italic }, L"fonts/Roboto-BoldItalic.ttf" }));

TEST(TypefaceTest, keysAndFamilies)
{
    EXPECT_EQ(typefaceKey(L"Sans", { 400, 5, FontSlant::upright }), L"Sans_n_5_400");
    // The key is built from the family, a slant letter ('n' upright, 'i' italic), the width and
    // the weight.
    EXPECT_EQ(typefaceKey(L"X", { 700, 5, FontSlant::italic }), L"X_i_5_700");
    EXPECT_EQ((FontStyle { 700, 5, FontSlant::italic }).packed(), 0x010502bcu);

    const ptr<Typeface> bold = getTypeface(L"Sans", { 700, 5, FontSlant::upright });
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->familyName(), "Roboto");
    // A second lookup with the same family and style returns the same typeface object.
    EXPECT_EQ(getTypeface(L"Sans", { 700, 5, FontSlant::upright }), bold);
    // A family that names a font resource is loaded whatever the style.
    const ptr<Typeface> mono = getTypeface(L"fonts/DejaVuSansMono.ttf", { 700, 5, FontSlant::italic });
    ASSERT_TRUE(mono);
    EXPECT_EQ(mono->familyName(), "DejaVu Sans Mono");
    // This family name resolves to the same monospace face.
    EXPECT_EQ(getTypeface(L"Lucida Console", { 400, 5, FontSlant::upright })->familyName(), "DejaVu Sans Mono");
    // Unknown families fall back to the default face in the normal style.
    const ptr<Typeface> fallback = getTypeface(L"No Such Family", { 700, 5, FontSlant::italic });
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->familyName(), "Roboto");
    const ptr<Typeface> regular = getTypeface(L"Sans", { 400, 5, FontSlant::upright });
    // Equal advances for these letters show that the fallback uses the regular face, not a bold
    // one.
    for (const char32_t c : { U'W', U'i', U'm' })
        EXPECT_EQ(fallback->glyphMetrics(fallback->glyphIndex(c), 10).advance,
            regular->glyphMetrics(regular->glyphIndex(c), 10).advance);
    EXPECT_NE(bold->glyphMetrics(bold->glyphIndex(U'm'), 10).advance,
        regular->glyphMetrics(regular->glyphIndex(U'm'), 10).advance);
}

TEST(TypefaceTest, nearestStyleWinsAndTheEarlierOneOnATie)
{
    const std::vector<FontStyle> styles { { 300, 5, FontSlant::upright }, { 500, 5, FontSlant::upright },
        { 400, 5, FontSlant::italic } };
    // 300 and 500 are both 100 from 400, so the earlier of the two, index 0, wins.
    EXPECT_EQ(chooseFontStyle(styles, { 400, 5, FontSlant::upright }), 0);
    // 500 lies 50 from 450 and 300 lies 150 away, so index 1 is chosen.
    EXPECT_EQ(chooseFontStyle(styles, { 450, 5, FontSlant::upright }), 1);
    EXPECT_EQ(chooseFontStyle(styles, { 400, 5, FontSlant::italic }), 2);
    // An empty list has no match and gives −1.
    EXPECT_EQ(chooseFontStyle({}, { 400, 5, FontSlant::upright }), -1);
}

TEST(GraphicsCachesTest, initialisesOnce)
{
    initGraphics();
    // Only the first call reports that it did the setup; this call must return false.
    EXPECT_FALSE(initGraphics());
}

TEST(ImageDecodeTest, pngDecodesPremultipliedAndJunkGivesNoImage)
{
    Image source(3, 2);
    {
        Canvas canvas(source);
        // The canvas is closed at the end of the block, before the image is written out.
        canvas.drawColor(0x80ff0000);
    }
    const boost::filesystem::path file = test::makeScratchFolder("decode") / "half-red.png";
    ASSERT_TRUE(source.writePng(file).ok());
    std::ifstream in(file.string(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    const Image decoded = Image::decode(bytes.data(), bytes.size());
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.width(), 3);
    EXPECT_EQ(decoded.height(), 2);
    // The expected pixel differs from the colour that was drawn because decoding yields
    // premultiplied values.
    EXPECT_EQ(decoded.pixel(1, 1), 0x80800000u);

    // The bad inputs are an empty buffer, plain text, the first half of the real PNG, and two
    // short headers that break off early.
    for (const std::string& junk : { std::string(), std::string("not a picture"), bytes.substr(0, bytes.size() / 2),
             std::string("\xff\xd8\xff\xe0 truncated jpeg", 20), std::string("RIFF\0\0\0\0WEBPVP8 ", 16) })
        EXPECT_TRUE(Image::decode(junk.data(), junk.size()).isNull()) << junk.size();
    // A text resource is not an image, so it loads as a null image.
    EXPECT_TRUE(loadImageResource(L"EULA.txt").isNull());
}

} // namespace
} // namespace vld
