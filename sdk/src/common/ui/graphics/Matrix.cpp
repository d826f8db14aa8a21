/*
 * Implements rotation, composition and the mapping of points and rectangles for the affine
 * transform, computing in doubles and converting to float only for the results.
 */
#include "common/ui/graphics/Matrix.h"

#include <algorithm>
#include <cmath>

namespace vld {

Matrix Matrix::rotation(double radians)
{
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    // On a screen whose y grows downward a positive angle turns clockwise: π/2 maps (1, 0) to (0,
    // 1).
    return { c, s, -s, c, 0, 0 };
}

Matrix Matrix::then(const Matrix& o) const
{
    // Each coefficient comes from the product other × this; for translation(1, 0) then scaling(2,
    // 2), x0 becomes 2 · 1 = 2.
    return { o.xx * xx + o.xy * yx, o.yx * xx + o.yy * yx, o.xx * xy + o.xy * yy, o.yx * xy + o.yy * yy,
        o.xx * x0 + o.xy * y0 + o.x0, o.yx * x0 + o.yy * y0 + o.y0 };
}

Point Matrix::map(Point p) const
{
    return { static_cast<float>(xx * p.x + xy * p.y + x0), static_cast<float>(yx * p.x + yy * p.y + y0) };
}

Rect Matrix::mapRect(const Rect& rect) const
{
    const Point corners[] = { map({ rect.left, rect.top }), map({ rect.right, rect.top }),
        map({ rect.right, rect.bottom }), map({ rect.left, rect.bottom }) };
    Rect result { corners[0].x, corners[0].y, corners[0].x, corners[0].y };
    for (const Point& corner : corners) {
        result.left = std::min(result.left, corner.x);
        result.top = std::min(result.top, corner.y);
        result.right = std::max(result.right, corner.x);
        result.bottom = std::max(result.bottom, corner.y);
    }
    return result;
}

} // namespace vld
