#pragma once
// The pointer on, or a click on, a component of a window of this process,
// made through the X server as a user makes it, with the main loop run before
// and after.

#include "sdk/linux/ui/XTestInput.h"
#include "support/MainLoop.h"

#include "common/ui/UIComponent.h"
#include "common/ui/UIWindow.h"

namespace vld::test {

// The pointer in the middle of the component.
inline void pointAtComponent(XTestInput& input, UIWindow& window, const UIComponent& component)
{
    const Rect area = component.getWindowRect();
    const Point screenPoint = window.clientToScreen({ (area.left + area.right) / 2, (area.top + area.bottom) / 2 });
    input.moveTo(static_cast<int>(screenPoint.x), static_cast<int>(screenPoint.y));
    pumpPending();
}

// The left button in the middle of the component.
inline void clickComponent(XTestInput& input, UIWindow& window, const UIComponent& component)
{
    pointAtComponent(input, window, component);
    input.click(1);
    pumpPending();
}

} // namespace vld::test
