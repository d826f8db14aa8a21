#pragma once
// GDK's key values, modifier states and buttons in the toolkit's terms.

#include "common/ui/KeyCode.h"
#include "common/ui/Modifiers.h"
#include "common/ui/MouseEvent.h"

namespace vld {

// The key code of a key; baseKeyval is the key's value without modifiers
// (so Shift+1 is still the "1" key), keyval the value GDK reported. Keys
// without a name give none.
KeyCode keyCodeFromGdk(unsigned baseKeyval, unsigned keyval);

// Shift, Ctrl and Alt of a GDK modifier state.
Modifiers modifiersFromGdk(unsigned state);

// GDK reports the state from before the event: a modifier key's own press
// or release is added or removed here.
Modifiers modifiersAfterKey(Modifiers before, unsigned keyval, bool pressed);

// 1 left, 3 right, 2 middle, 8 and 9 the extra buttons; anything else is none.
MouseButton buttonFromGdk(unsigned button);

} // namespace vld
