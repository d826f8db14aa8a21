/*
 * Compares a rendered image with a reference PNG one pixel at a time and reports a gtest failure
 * when any channel of any pixel is off by more than the tolerance. channelDifference gives the
 * worst channel for each pixel, and expectMatchesReference keeps the maximum over the whole image.
 * A size mismatch is treated as the largest possible difference.
 */
#include "GoldenImage.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace vld::test {
namespace {

// Channels may differ by this much per pixel (antialiasing across Cairo versions).
constexpr int tolerance = 3;

// Returns the largest absolute difference among the four 8-bit channels packed into a 32-bit
// Color, reading each byte by shifting 0, 8, 16 and 24. For example, 0xff102030 against 0xff10202c
// gives 4, which is over the tolerance.
int channelDifference(Color a, Color b)
{
    int largest = 0;
    for (int shift = 0; shift < 32; shift += 8)
        largest = std::max(
            largest, std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)));
    return largest;
}

} // namespace

void expectMatchesReference(const Image& rendered, const char* name)
{
    const boost::filesystem::path reference = boost::filesystem::path(VLD_UI_GOLDEN_DIR) / (std::string(name) + ".png");
    // Only the presence of the variable is tested, so any value, even 0, switches to writing the
    // reference.
    if (std::getenv("VLD_UPDATE_GOLDEN")) {
        ASSERT_TRUE(rendered.writePng(reference).ok());
        return;
    }
    const Result<Image> expected = Image::readPng(reference);
    // ASSERT returns from this function on failure, so no comparison runs without a reference.
    ASSERT_TRUE(expected.ok()) << "missing reference image " << reference;
    const Image& golden = expected.value();
    int worst = 0;
    if (golden.width() == rendered.width() && golden.height() == rendered.height()) {
        for (int y = 0; y < golden.height(); ++y)
            for (int x = 0; x < golden.width(); ++x)
                worst = std::max(worst, channelDifference(golden.pixel(x, y), rendered.pixel(x, y)));
    } else {
        // No channel difference can exceed 255, so 256 makes a size mismatch always fail and
        // always save the rendering.
        worst = 256;
    }
    if (worst > tolerance) {
        const boost::filesystem::path folder(VLD_UI_GOLDEN_OUTPUT_DIR);
        boost::filesystem::create_directories(folder);
        const boost::filesystem::path actual = folder / (std::string(name) + ".png");
        ASSERT_TRUE(rendered.writePng(actual).ok());
        std::cout << "Rendered image differs from " << reference.string() << "; it was written to " << actual.string()
                  << '\n';
    }
    EXPECT_LE(worst, tolerance) << name;
}

} // namespace vld::test
