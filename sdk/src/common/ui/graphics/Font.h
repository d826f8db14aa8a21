#pragma once
// What text is drawn with: the family, size and style. The font layer turns
// it into a typeface; text layout reads its line geometry from the styles.

#include <string>

namespace vld {

struct Font {
    std::wstring family;
    float size = 10;
    // 300 light, 400 normal, 700 bold.
    int weight = 400;
    bool italic = false;

    friend bool operator==(const Font&, const Font&) = default;
};

} // namespace vld
