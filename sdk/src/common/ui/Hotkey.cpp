#include "common/ui/Hotkey.h"

#include "common/ui/KeyEvent.h"

namespace vld {

bool Hotkey::matches(const KeyEvent& event) const
{
    return event.type == KeyEventType::keyDown && matches(event.modifiers, event.keyCode);
}

std::wstring Hotkey::toString() const
{
    if (modifiers.isEmpty())
        return keyName(key);
    // The command sign stands without a separator, as on the keyboards that have it.
    return modifiers.toString() + (modifiers.hasCommand() ? L"" : L"+") + keyName(key);
}

} // namespace vld
