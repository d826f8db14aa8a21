#pragma once
// The settings screen of formats and folders. Until its rows are built it is
// an empty screen of the settings mode; done carries the configuration the
// user applied.
//
// Main thread only.

#include "common/engine/Configuration.h"
#include "common/system/Event.h"
#include "common/ui/UIComponent.h"

namespace vld {

class ConfigurationScreen : public UIComponent {
public:
    EventSlot<Configuration>& done() { return onDone; }

private:
    Event<Configuration> onDone;
};

} // namespace vld
