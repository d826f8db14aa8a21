#pragma once
// A linear colour gradient between two points, with colour stops at offsets from 0 to 1.

#include "common/ui/graphics/Color.h"
#include "common/ui/graphics/Point.h"

#include <vector>

namespace vld {

struct LinearGradient {
    struct Stop {
        float offset;
        Color color;
    };

    Point start;
    Point end;
    std::vector<Stop> stops;
};

} // namespace vld
