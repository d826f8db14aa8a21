#pragma once
// A point or a vector in logical units.

namespace vld {

struct Point {
    float x = 0;
    float y = 0;

    friend Point operator+(Point a, Point b) { return { a.x + b.x, a.y + b.y }; }
    friend Point operator-(Point a, Point b) { return { a.x - b.x, a.y - b.y }; }
    friend Point operator*(Point a, float factor) { return { a.x * factor, a.y * factor }; }
    friend Point operator/(Point a, float divisor) { return { a.x / divisor, a.y / divisor }; }
    friend bool operator==(Point, Point) = default;
};

} // namespace vld
