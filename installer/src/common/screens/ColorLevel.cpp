/*
 * Blends a disabled colour matrix toward identity by a level and applies the result as a
 * component's layer colour filter.
 */
#include "common/screens/ColorLevel.h"

#include "common/ui/UIComponent.h"

namespace vld {

ColorMatrix colorLevelMatrix(const ColorMatrix& disabled, float level)
{
    const ColorMatrix identity;
    ColorMatrix blended;
    for (std::size_t i = 0; i < blended.values.size(); ++i)
        blended.values[i] = disabled.values[i] + (identity.values[i] - disabled.values[i]) * level;
    return blended;
}

void applyColorLevel(UIComponent& component, const ColorMatrix& disabled, float level)
{
    if (level == 1.0f) {
        if (component.usesLayerPaint())
            component.clearLayerPaint();
        return;
    }
    Paint layer;
    layer.colorFilter = colorLevelMatrix(disabled, level);
    component.setLayerPaint(layer);
}

} // namespace vld
