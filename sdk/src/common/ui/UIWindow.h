#pragma once
// A window that shows one UI. The platform hosts implement it; the UI calls
// these operations for the pointer, and the frame ticker drives the frames.

#include "common/system/Ptr.h"
#include "common/ui/graphics/Point.h"

namespace vld {

class UI;

class UIWindow : public SharedFromRaw {
public:
    virtual ~UIWindow() = default;

    virtual ptr<UI> getUI() const = 0;

    virtual void setCursorVisible(bool visible) = 0;
    // In window pixels.
    virtual void setCursorPosition(Point position) = 0;
    // Whether the window holds a locked pointer in place by itself; otherwise
    // the UI puts the cursor back after every move.
    virtual bool keepsPointerLocked() const = 0;
    virtual void setPointerLocked(bool locked) = 0;

    // One animation frame: the UI's frame step, its update pass, then presenting the dirty area.
    virtual void frame(float elapsedSeconds) = 0;
};

} // namespace vld
