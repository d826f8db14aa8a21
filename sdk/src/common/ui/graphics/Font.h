#pragma once
// What text is drawn with: the family, size, style and the typeface chosen
// for them. Text layout reads its line geometry from the styles, not from here.

#include "common/system/Ptr.h"
#include "common/ui/graphics/Typeface.h"

#include <string>

namespace vld {

struct Font {
    std::wstring family;
    float size = 10;
    // 300 light, 400 normal, 700 bold.
    int weight = 400;
    bool italic = false;
    // Null draws and measures nothing.
    ptr<Typeface> typeface;
    // Thickens the outlines when drawing (bold markup on a regular face).
    bool embolden = false;

    friend bool operator==(const Font&, const Font&) = default;
};

} // namespace vld
