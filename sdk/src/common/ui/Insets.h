#pragma once
// Margins or padding: top, right, bottom, left.

namespace vld {

struct Insets {
    float top = 0;
    float right = 0;
    float bottom = 0;
    float left = 0;

    static Insets all(float value) { return { value, value, value, value }; }
    friend bool operator==(const Insets&, const Insets&) = default;
};

} // namespace vld
