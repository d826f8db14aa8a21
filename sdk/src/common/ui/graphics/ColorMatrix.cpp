/*
 * Runs a 4 × 5 colour matrix over premultiplied ARGB32 pixels row by row, stepping rows by the
 * stride in bytes so that padded rows work. Each pixel is unpremultiplied to floats from 0 to 1,
 * multiplied, clamped, then premultiplied again by its new alpha.
 */
#include "common/ui/graphics/ColorMatrix.h"

#include <algorithm>
#include <cmath>

namespace vld {

void ColorMatrix::apply(std::uint32_t* pixels, int width, int height, int strideBytes) const
{
    const float* m = values.data();
    auto* rowBytes = reinterpret_cast<unsigned char*>(pixels);
    for (int y = 0; y < height; ++y, rowBytes += strideBytes) {
        auto* row = reinterpret_cast<std::uint32_t*>(rowBytes);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = row[x];
            const float a = static_cast<float>(pixel >> 24) / 255.0f;
            float r = 0, g = 0, b = 0;
            // A fully transparent pixel has no colour left to recover, so it enters the matrix as
            // black with zero alpha; a matrix with a constant column can still give it colour.
            if (a > 0) {
                r = static_cast<float>((pixel >> 16) & 0xff) / 255.0f / a;
                g = static_cast<float>((pixel >> 8) & 0xff) / 255.0f / a;
                b = static_cast<float>(pixel & 0xff) / 255.0f / a;
            }
            float out[4];
            for (int i = 0; i < 4; ++i) {
                const float* row5 = m + i * 5;
                out[i] = std::clamp(row5[0] * r + row5[1] * g + row5[2] * b + row5[3] * a + row5[4], 0.0f, 1.0f);
            }
            const float outAlpha = out[3];
            auto channel = [outAlpha](float value) {
                return static_cast<std::uint32_t>(std::lround(value * outAlpha * 255.0f));
            };
            row[x] = (static_cast<std::uint32_t>(std::lround(outAlpha * 255.0f)) << 24) | (channel(out[0]) << 16)
                | (channel(out[1]) << 8) | channel(out[2]);
        }
    }
}

} // namespace vld
