#pragma once
// How a Canvas fills or strokes a shape, or composites a layer.

#include "common/ui/graphics/Color.h"
#include "common/ui/graphics/ColorMatrix.h"
#include "common/ui/graphics/LinearGradient.h"

#include <optional>

namespace vld {

struct Paint {
    enum class Style { fill, stroke };

    Color color = 0xff000000;
    Style style = Style::fill;
    // 0 is a hairline: one device pixel whatever the transform.
    float strokeWidth = 0;
    bool antialias = false;
    // Replaces the colour when set.
    std::optional<LinearGradient> gradient;
    // Applied to a layer's pixels before the layer is composited with this paint's alpha.
    std::optional<ColorMatrix> colorFilter;

    static Paint fill(Color color)
    {
        Paint paint;
        paint.color = color;
        paint.antialias = true;
        return paint;
    }

    static Paint stroke(Color color, float width)
    {
        Paint paint = fill(color);
        paint.style = Style::stroke;
        paint.strokeWidth = width;
        return paint;
    }
};

} // namespace vld
