#pragma once
// Whether a component is drawn and whether it keeps its place in layout.

#include <cstdint>

namespace vld {

enum class Visibility : std::int32_t {
    visible = 0,
    // Not drawn, but laid out as if it were.
    hidden = 1,
    // Not drawn and left out of layout.
    collapsed = 2,
};

} // namespace vld
