#pragma once
// The pointer shapes a component can ask for.

#include <cstdint>

namespace vld {

enum class MouseCursor : std::int32_t { arrow = 0, hand, text, resizeHorizontal, resizeVertical, move, wait, none };

} // namespace vld
