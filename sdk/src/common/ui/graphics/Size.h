#pragma once
// A width and a height in logical units.

namespace vld {

struct Size {
    float width = 0;
    float height = 0;

    friend Size operator*(Size size, float factor) { return { size.width * factor, size.height * factor }; }
    friend bool operator==(Size, Size) = default;
};

} // namespace vld
