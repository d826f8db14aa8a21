#pragma once
// A key with its exact modifier set, as menus and edit boxes bind them.

#include "common/ui/KeyCode.h"
#include "common/ui/Modifiers.h"

#include <string>

namespace vld {

struct KeyEvent;

struct Hotkey {
    Modifiers modifiers;
    KeyCode key = KeyCode::none;

    // A key press with exactly these modifiers: an extra modifier does not match.
    bool matches(const KeyEvent& event) const;
    bool matches(Modifiers pressed, KeyCode code) const { return pressed == modifiers && code == key; }
    // "Ctrl+S", "Ctrl+Shift+Z", "⌘S", "F1".
    std::wstring toString() const;

    friend bool operator==(const Hotkey&, const Hotkey&) = default;
};

inline const Hotkey hotkeyPaste { Modifiers::ctrl, letterKey('V') };
inline const Hotkey hotkeyCut { Modifiers::ctrl, letterKey('X') };
inline const Hotkey hotkeyCopy { Modifiers::ctrl, letterKey('C') };
inline const Hotkey hotkeySelectAll { Modifiers::ctrl, letterKey('A') };

} // namespace vld
