#pragma once
// Driving the installer's screens in an offscreen window: animation frames
// on the driven clock, and clicks that buttons report.

#include "sdk/common/ui/DrivenClock.h"

#include "common/ui/MouseEvent.h"
#include "common/ui/OffscreenWindow.h"
#include "common/ui/TextButton.h"

namespace vld::test {

// Frames 50 ms apart, each followed by an update pass.
inline void runFrames(OffscreenWindow& window, DrivenClock& clock, int count)
{
    for (int i = 0; i < count; ++i) {
        clock.advance(50);
        window.frame(0.05f);
        window.pump();
    }
}

// A left click as the button reports it, whatever the pointer does.
inline void clickButton(TextButton& button)
{
    MouseEvent event(MouseEventType::buttonUp, 0, MouseButton::left, {}, {}, Modifiers {}, nullptr);
    button.clicked.emit(button, event);
}

} // namespace vld::test
