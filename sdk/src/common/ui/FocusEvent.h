#pragma once
// The keyboard focus arrived at or left a component.

#include "common/ui/ComponentEvent.h"

#include <cstdint>

namespace vld {

enum class FocusEventType : std::int32_t { gained = 0, lost = 1 };
inline constexpr int focusEventTypeCount = 2;

struct FocusEvent : ComponentEvent {
    explicit FocusEvent(FocusEventType type)
        : type(type)
    {
    }

    FocusEventType type;
};

} // namespace vld
