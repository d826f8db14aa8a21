#pragma once
// A 4 × 5 colour matrix in row-major order: rows give red, green, blue and
// alpha; columns multiply red, green, blue, alpha and add a constant, all on
// colour values from 0 to 1.

#include <array>
#include <cstdint>

namespace vld {

struct ColorMatrix {
    std::array<float, 20> values { 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0 };

    // Filters premultiplied ARGB32 pixels in place: unpremultiply, apply, premultiply.
    void apply(std::uint32_t* pixels, int width, int height, int strideBytes) const;

    friend bool operator==(const ColorMatrix&, const ColorMatrix&) = default;
};

} // namespace vld
