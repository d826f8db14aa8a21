#pragma once
// A keyboard event as handed to every listener on its way through the tree.

#include "common/ui/ComponentEvent.h"
#include "common/ui/KeyCode.h"
#include "common/ui/Modifiers.h"

#include <cstdint>

namespace vld {

enum class KeyEventType : std::int32_t { modifiersChanged = 0, keyDown = 1, keyUp = 2, character = 3 };
inline constexpr int keyEventTypeCount = 4;

struct KeyEvent : ComponentEvent {
    static KeyEvent modifiersChanged(Modifiers modifiers)
    {
        return { KeyEventType::modifiersChanged, modifiers, {}, 0 };
    }
    static KeyEvent keyDown(Modifiers modifiers, KeyCode code) { return { KeyEventType::keyDown, modifiers, code, 0 }; }
    static KeyEvent keyUp(Modifiers modifiers, KeyCode code) { return { KeyEventType::keyUp, modifiers, code, 0 }; }
    static KeyEvent typedCharacter(Modifiers modifiers, char32_t typed)
    {
        return { KeyEventType::character, modifiers, {}, typed };
    }

    KeyEventType type;
    Modifiers modifiers;
    KeyCode keyCode = KeyCode::none;
    // One code point: wide text holds code points on this platform.
    char32_t character = 0;

    bool hasModifiers(std::uint32_t mask) const { return modifiers.contains(mask); }

private:
    KeyEvent(KeyEventType type, Modifiers modifiers, KeyCode code, char32_t typed)
        : type(type)
        , modifiers(modifiers)
        , keyCode(code)
        , character(typed)
    {
    }
};

} // namespace vld
