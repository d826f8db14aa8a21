#pragma once
// A rectangle given by its edges (left, top, right, bottom) in float units.

#include "common/ui/graphics/IntRect.h"
#include "common/ui/graphics/Point.h"
#include "common/ui/graphics/Size.h"

namespace vld {

struct Rect {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;

    static Rect fromSize(Size size) { return { 0, 0, size.width, size.height }; }
    static Rect fromPositionAndSize(Point position, Size size)
    {
        return { position.x, position.y, position.x + size.width, position.y + size.height };
    }

    float width() const { return right - left; }
    float height() const { return bottom - top; }
    bool isEmpty() const { return !(right > left && bottom > top); }
    Point topLeft() const { return { left, top }; }

    Rect offsetBy(float dx, float dy) const { return { left + dx, top + dy, right + dx, bottom + dy }; }
    Rect outsetBy(float amount) const { return { left - amount, top - amount, right + amount, bottom + amount }; }
    Rect scaledBy(float factor) const { return { left * factor, top * factor, right * factor, bottom * factor }; }

    // The smallest rectangle holding both; an empty rectangle adds nothing.
    Rect united(const Rect& other) const;
    bool intersects(const Rect& other) const;
    // Left and top edges inside, right and bottom edges outside.
    bool contains(Point point) const
    {
        return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
    }
    // Left and top rounded down, right and bottom rounded up.
    IntRect roundedOut() const;

    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace vld
