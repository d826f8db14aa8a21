#pragma once
// A 2D affine transform: x' = xx·x + xy·y + x0, y' = yx·x + yy·y + y0.

#include "common/ui/graphics/Point.h"
#include "common/ui/graphics/Rect.h"

namespace vld {

struct Matrix {
    double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;

    static Matrix translation(double dx, double dy) { return { 1, 0, 0, 1, dx, dy }; }
    static Matrix scaling(double sx, double sy) { return { sx, 0, 0, sy, 0, 0 }; }
    static Matrix rotation(double radians);

    bool isIdentity() const { return *this == Matrix(); }

    // this, then other: the result maps p to other(this(p)).
    Matrix then(const Matrix& other) const;

    Point map(Point point) const;
    // The bounding box of the mapped corners.
    Rect mapRect(const Rect& rect) const;

    friend bool operator==(const Matrix&, const Matrix&) = default;
};

} // namespace vld
