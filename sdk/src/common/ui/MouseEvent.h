#pragma once
// A mouse event as handed to every listener on its way through the tree.

#include "common/ui/ComponentEvent.h"
#include "common/ui/MetaModePayload.h"
#include "common/ui/Modifiers.h"
#include "common/ui/graphics/Point.h"

#include <cstdint>

namespace vld {

enum class MouseEventType : std::int32_t {
    move = 0,
    buttonDown = 1,
    buttonUp = 2,
    doubleClick = 3,
    enter = 4,
    leave = 5,
    captureLost = 6,
    wheel = 7,
};
inline constexpr int mouseEventTypeCount = 8;

enum class MouseButton : std::int32_t { left = 0, right = 1, middle = 2, extra1 = 3, extra2 = 4, none = 5 };

struct MouseEvent : ComponentEvent {
    MouseEvent(MouseEventType type, std::int32_t penInput, MouseButton button, Point position, Point delta,
        Modifiers modifiers, ptr<MetaModePayload> payload)
        : type(type)
        , penInput(penInput)
        , button(button)
        , position(position)
        , delta(delta)
        , modifiers(modifiers)
        , payload(std::move(payload))
    {
    }

    MouseEventType type;
    std::int32_t penInput;
    MouseButton button;
    // In logical window coordinates.
    Point position;
    // Relative to currentTarget; set before each slot fires.
    Point localPosition;
    // Wheel notches, or the movement since the previous position for a move.
    Point delta;
    Modifiers modifiers;
    ptr<MetaModePayload> payload;

    bool hasModifiers(std::uint32_t mask) const { return modifiers.contains(mask); }
};

} // namespace vld
