#pragma once
// The accounts of this installer. Until its form is built it is an empty
// screen of the user mode; done fires once an account was verified.
//
// Main thread only.

#include "common/system/Event.h"
#include "common/ui/UIComponent.h"

namespace vld {

class UserScreen : public UIComponent {
public:
    EventSlot<bool>& done() { return onDone; }

private:
    Event<bool> onDone;
};

} // namespace vld
