#pragma once
// Dimming a component by a colour level: 1 draws it in full colour, 0 as the
// disabled look that a colour matrix gives, values in between blend the two
// and values outside 0..1 carry the blend on past either end.

#include "common/ui/graphics/ColorMatrix.h"

namespace vld {

class UIComponent;

// disabled + (identity − disabled) × level, entry by entry.
ColorMatrix colorLevelMatrix(const ColorMatrix& disabled, float level);

// Full colour needs no offscreen layer, so exactly 1 drops the component's
// layer paint; any other level composites it through the blended matrix.
void applyColorLevel(UIComponent& component, const ColorMatrix& disabled, float level);

} // namespace vld
