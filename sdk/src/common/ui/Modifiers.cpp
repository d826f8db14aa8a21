/*
 * Builds a readable name for the held modifiers, in fixed order.
 */
#include "common/ui/Modifiers.h"

namespace vld {

std::wstring Modifiers::toString() const
{
    std::wstring text;
    const auto append = [&text](const wchar_t* part) {
        // A separator only goes between parts, giving "Ctrl+Shift".
        if (!text.empty())
            text += L'+';
        text += part;
    };
    if (contains(ctrl))
        append(L"Ctrl");
    if (contains(shift))
        append(L"Shift");
    if (contains(alt))
        append(L"Alt");
    if (contains(command))
        append(L"\u2318");
    return text;
}

} // namespace vld
