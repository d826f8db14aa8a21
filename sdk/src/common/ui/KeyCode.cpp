/*
 * Maps key codes to display names through a table built on the first keyName call and indexed by
 * the code's number. Codes outside the table or without an entry get the single shared "NOKEY"
 * string, and isNamedKey tells them apart by comparing the returned reference's address with it
 * rather than comparing text.
 */
#include "common/ui/KeyCode.h"

#include <array>

namespace vld {
namespace {

// One past the highest named code, period at 190.
constexpr int namedRange = 191;

std::array<std::wstring, namedRange> makeNames()
{
    std::array<std::wstring, namedRange> names;
    const auto set = [&names](KeyCode code, const wchar_t* name) { names[static_cast<int>(code)] = name; };
    set(KeyCode::backspace, L"Backspace");
    set(KeyCode::tab, L"Tab");
    set(KeyCode::enter, L"Enter");
    set(KeyCode::shift, L"Shift");
    set(KeyCode::control, L"Control");
    set(KeyCode::alt, L"Alt");
    set(KeyCode::pause, L"Pause");
    set(KeyCode::escape, L"Escape");
    set(KeyCode::space, L"Space");
    set(KeyCode::pageUp, L"Page Up");
    set(KeyCode::pageDown, L"Page Down");
    set(KeyCode::end, L"End");
    set(KeyCode::home, L"Home");
    set(KeyCode::left, L"Left");
    set(KeyCode::up, L"Up");
    set(KeyCode::right, L"Right");
    set(KeyCode::down, L"Down");
    set(KeyCode::insert, L"Insert");
    set(KeyCode::del, L"Delete");
    for (int digit = 0; digit <= 9; ++digit) {
        names[static_cast<int>(KeyCode::digit0) + digit] = std::wstring(1, static_cast<wchar_t>(L'0' + digit));
        names[static_cast<int>(KeyCode::numpad0) + digit] = L"Num " + std::to_wstring(digit);
    }
    // Letters are indexed by their character value, which is their key code.
    for (wchar_t letter = L'A'; letter <= L'Z'; ++letter)
        names[letter] = std::wstring(1, letter);
    set(KeyCode::multiply, L"Num *");
    set(KeyCode::add, L"Num +");
    set(KeyCode::separator, L"Num Separator");
    set(KeyCode::subtract, L"Num -");
    set(KeyCode::decimal, L"Num Decimal");
    set(KeyCode::divide, L"Num /");
    // functionKey(1) is 112, so F24 lands on 135, inside the table.
    for (int number = 1; number <= 24; ++number)
        names[static_cast<int>(functionKey(number))] = L"F" + std::to_wstring(number);
    set(KeyCode::leftShift, L"LShift");
    set(KeyCode::rightShift, L"RShift");
    set(KeyCode::leftControl, L"LControl");
    set(KeyCode::rightControl, L"RControl");
    set(KeyCode::plus, L"+");
    set(KeyCode::comma, L",");
    set(KeyCode::minus, L"-");
    set(KeyCode::period, L".");
    return names;
}

const std::wstring noKey = L"NOKEY";

} // namespace

const std::wstring& keyName(KeyCode code)
{
    static const std::array<std::wstring, namedRange> names = makeNames();
    const int value = static_cast<int>(code);
    // Example: code 20 has no entry and returns noKey, while 65 returns "A"; negative codes and
    // codes from 191 up also return noKey.
    if (value < 0 || value >= namedRange || names[value].empty())
        return noKey;
    return names[value];
}

bool isNamedKey(KeyCode code)
{
    return &keyName(code) != &noKey;
}

} // namespace vld
