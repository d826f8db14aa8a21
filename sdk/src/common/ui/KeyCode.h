#pragma once
// Keys by their virtual-key numbers; the keyboard layer maps the platform's keys onto them.

#include <cstdint>

namespace vld {

enum class KeyCode : std::int32_t {
    none = 0,
    backspace = 8,
    tab = 9,
    enter = 13,
    escape = 27,
    space = 32,
};

} // namespace vld
