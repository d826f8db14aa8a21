/*
 * Implements union, overlap and outward rounding for float rectangles, with empty rectangles
 * adding nothing to a union and overlapping nothing.
 */
#include "common/ui/graphics/Rect.h"

#include <algorithm>
#include <cmath>

namespace vld {

Rect Rect::united(const Rect& other) const
{
    if (other.isEmpty())
        return *this;
    if (isEmpty())
        return other;
    return { std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
        std::max(bottom, other.bottom) };
}

bool Rect::intersects(const Rect& other) const
{
    // Edges that only touch do not count as overlap, since every comparison is strict.
    return !isEmpty() && !other.isEmpty() && left < other.right && other.left < right && top < other.bottom
        && other.top < bottom;
}

IntRect Rect::roundedOut() const
{
    // Clamped so that huge bounds never overflow the integer conversion.
    static constexpr float limit = 2147483520.0f;
    auto clamp = [](float value) { return static_cast<int>(std::clamp(value, -limit, limit)); };
    // Rounding happens before the clamp: left 1.2 becomes 1 and right 1.2 becomes 2.
    return { clamp(std::floor(left)), clamp(std::floor(top)), clamp(std::ceil(right)), clamp(std::ceil(bottom)) };
}

} // namespace vld
