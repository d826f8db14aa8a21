#pragma once
// The pointer side of a window's input refresh. Motion only records the
// position; a refresh (before a button, wheel, focus or size event, and on
// every frame) hands the UI one move, and only when the position or the pen
// flag changed since the last one it handed over.

#include "common/ui/graphics/Point.h"

namespace vld {

class UI;

class CoalescedPointer {
public:
    // In window pixels.
    void recordMove(Point position) { position_ = position; }
    void recordPen(bool pen) { pen_ = pen; }
    // After the pointer left the window, the next refresh moves it back to
    // the last position inside.
    void forgetDispatched() { dispatchedPosition = { -1, -1 }; }
    // True when it dispatched a move.
    bool refresh(UI& ui);

    Point getPosition() const { return position_; }

private:
    Point position_ { -1, -1 };
    bool pen_ = false;
    Point dispatchedPosition { -1, -1 };
    bool dispatchedPen = false;
};

} // namespace vld
