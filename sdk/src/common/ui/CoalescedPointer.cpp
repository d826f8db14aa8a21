/*
 * Sets the pen flag before the move and remembers both, so an unchanged pointer dispatches
 * nothing.
 */
#include "common/ui/CoalescedPointer.h"

#include "common/ui/UI.h"

namespace vld {

bool CoalescedPointer::refresh(UI& ui)
{
    if (position_ == dispatchedPosition && pen_ == dispatchedPen)
        return false;
    dispatchedPosition = position_;
    dispatchedPen = pen_;
    ui.setPenInput(pen_ ? 1 : 0);
    ui.mouseMove(position_.x, position_.y);
    return true;
}

} // namespace vld
