#pragma once
// The part every event record that travels through the component tree shares.

#include "common/system/Ptr.h"

namespace vld {

class UIComponent;

// The slot of each event type comes in two phases.
enum class EventPhase : int { targetAndBubbling = 0, capturing = 1 };

struct ComponentEvent {
    bool cancelable = true;
    // Once set, the event goes to no further component.
    bool handled = false;
    // The component the event was dispatched to.
    ptr<UIComponent> target;
    // The component whose slot is being fired.
    ptr<UIComponent> currentTarget;

    // Marks the event handled, which only a cancelable event can be.
    void setHandled()
    {
        if (cancelable)
            handled = true;
    }
};

} // namespace vld
