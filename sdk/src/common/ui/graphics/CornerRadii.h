#pragma once
// The radii of a rectangle's corners: upper-left, upper-right, lower-right,
// lower-left; each corner is rounded with the same radius on both axes.

#include <array>

namespace vld {

struct CornerRadii {
    std::array<float, 4> radii {};

    bool isZero() const { return radii[0] == 0 && radii[1] == 0 && radii[2] == 0 && radii[3] == 0; }
    friend bool operator==(const CornerRadii&, const CornerRadii&) = default;
};

} // namespace vld
