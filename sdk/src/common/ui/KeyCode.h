#pragma once
// Keys by their virtual-key numbers; the keyboard layer maps the platform's
// keys onto them. Codes without a name reach the UI as `none`.

#include <cstdint>
#include <string>

namespace vld {

enum class KeyCode : std::int32_t {
    none = 0,
    backspace = 8,
    tab = 9,
    enter = 13,
    shift = 16,
    control = 17,
    alt = 18,
    pause = 19,
    escape = 27,
    space = 32,
    pageUp = 33,
    pageDown = 34,
    end = 35,
    home = 36,
    left = 37,
    up = 38,
    right = 39,
    down = 40,
    insert = 45,
    del = 46,
    // Digits 48 to 57 and letters 65 to 90 have their ASCII numbers.
    digit0 = 48,
    numpad0 = 96, // to numpad9 = 105
    multiply = 106,
    add = 107,
    separator = 108,
    subtract = 109,
    decimal = 110,
    divide = 111,
    f1 = 112, // to F24 = 135
    leftShift = 160,
    rightShift = 161,
    leftControl = 162,
    rightControl = 163,
    plus = 187,
    comma = 188,
    minus = 189,
    period = 190,
};

// Letters and digits share their ASCII numbers with the key codes.
constexpr KeyCode letterKey(char upperCase)
{
    return static_cast<KeyCode>(upperCase);
}
constexpr KeyCode digitKey(int digit)
{
    return static_cast<KeyCode>(static_cast<int>(KeyCode::digit0) + digit);
}
constexpr KeyCode numpadKey(int digit)
{
    return static_cast<KeyCode>(static_cast<int>(KeyCode::numpad0) + digit);
}
constexpr KeyCode functionKey(int number)
{
    return static_cast<KeyCode>(static_cast<int>(KeyCode::f1) + number - 1);
}

// The display name ("Page Up", "Num 0", "F1", "A"), or "NOKEY" for a code without one.
const std::wstring& keyName(KeyCode code);
bool isNamedKey(KeyCode code);

} // namespace vld
