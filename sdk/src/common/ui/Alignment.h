#pragma once
// How a component sits on one axis of the area its parent gives it.

#include <cstdint>

namespace vld {

enum class Alignment : std::int32_t { start = 0, center = 1, end = 2, fill = 3 };

enum class Orientation : std::int32_t { horizontal = 0, vertical = 1 };

} // namespace vld
