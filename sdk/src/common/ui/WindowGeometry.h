#pragma once
// Placement arithmetic of the window hosts, in whole screen pixels.

#include "common/ui/graphics/IntRect.h"
#include "common/ui/graphics/Size.h"

namespace vld {

class UIComponent;

struct WindowSizeLimits {
    int minWidth;
    int minHeight;
    int maxWidth;
    int maxHeight;
};

// The root's minimum and maximum size in window pixels at the scale; a
// maximum beyond 1,000,000 pixels counts as 1,000,000.
WindowSizeLimits windowSizeLimits(const UIComponent& root, float scale);

// Moves the window rectangle onto the bounds, keeping its size: a window
// larger than the bounds ends with its top-left corner inside.
IntRect keepRectInside(const IntRect& window, const IntRect& bounds);

// The rectangle of the given size centred in the area, divisions truncated.
IntRect centerRectIn(int width, int height, const IntRect& area);

// The client size, in logical units, that a window designed at one size opens
// at on a work area given in window pixels at the scale: on each axis the
// designed extent where the area holds it, else the area's whole units, and
// never less than the minimum.
Size openingSize(Size designed, Size minimum, Size workArea, float scale);

} // namespace vld
