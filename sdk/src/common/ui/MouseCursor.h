/*
 * Defines the pointer shapes as a closed enumeration and wraps one shape in a small constexpr
 * value type. A cursor with a shape is made only through getSystemCursor, which turns out-of-range
 * values into the arrow, or taken from the named constants, each built by that same call at
 * compile time. Equality compares the shape alone, and a default-made cursor is the arrow.
 */
#pragma once
// The pointer shapes a component can ask for. A cursor is a value: the
// window host turns its shape into the platform's cursor when it shows it.

#include <cstdint>

namespace vld {

enum class SystemMouseCursor : std::int32_t {
    arrow = 0,
    hand = 1,
    text = 2,
    crosshair = 3,
    move = 4,
    resizeNESW = 5,
    resizeNWSE = 6,
    resizeWE = 7,
    resizeNS = 8,
};

class MouseCursor {
public:
    constexpr MouseCursor() = default;

    // Any value outside the known shapes gives the arrow.
    static constexpr MouseCursor getSystemCursor(SystemMouseCursor shape)
    {
        // The test runs on the underlying integer because an enum class can carry any int32
        // through a cast; shape 9 or -1 fails it and yields the arrow.
        const auto value = static_cast<std::int32_t>(shape);
        return MouseCursor(value < 0 || value > static_cast<std::int32_t>(SystemMouseCursor::resizeNS)
                ? SystemMouseCursor::arrow
                : shape);
    }

    constexpr SystemMouseCursor getShape() const { return shape; }

    friend constexpr bool operator==(MouseCursor, MouseCursor) = default;

    static const MouseCursor arrow;
    static const MouseCursor hand;
    static const MouseCursor text;
    static const MouseCursor crosshair;
    static const MouseCursor move;
    static const MouseCursor resizeNESW;
    static const MouseCursor resizeNWSE;
    static const MouseCursor resizeWE;
    static const MouseCursor resizeNS;

private:
    // Private, so outside code cannot make a cursor from an unchecked shape value.
    constexpr explicit MouseCursor(SystemMouseCursor shape)
        : shape(shape)
    {
    }

    // This initializer is what makes a default-constructed cursor the arrow.
    SystemMouseCursor shape = SystemMouseCursor::arrow;
};

// The constants are defined after the class is complete, since a static member of the class's own
// type cannot be initialized inside it.
inline constexpr MouseCursor MouseCursor::arrow = getSystemCursor(SystemMouseCursor::arrow);
inline constexpr MouseCursor MouseCursor::hand = getSystemCursor(SystemMouseCursor::hand);
inline constexpr MouseCursor MouseCursor::text = getSystemCursor(SystemMouseCursor::text);
inline constexpr MouseCursor MouseCursor::crosshair = getSystemCursor(SystemMouseCursor::crosshair);
inline constexpr MouseCursor MouseCursor::move = getSystemCursor(SystemMouseCursor::move);
inline constexpr MouseCursor MouseCursor::resizeNESW = getSystemCursor(SystemMouseCursor::resizeNESW);
inline constexpr MouseCursor MouseCursor::resizeNWSE = getSystemCursor(SystemMouseCursor::resizeNWSE);
inline constexpr MouseCursor MouseCursor::resizeWE = getSystemCursor(SystemMouseCursor::resizeWE);
inline constexpr MouseCursor MouseCursor::resizeNS = getSystemCursor(SystemMouseCursor::resizeNS);

} // namespace vld
