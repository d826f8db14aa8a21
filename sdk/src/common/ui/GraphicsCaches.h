#pragma once
// Typefaces and decoded pictures made from the program's resources, each
// built once and cached for the whole run. At shut-down releaseGraphicsCaches
// runs before Resource::clearCache. Main thread only.

#include "common/system/Ptr.h"
#include "common/ui/graphics/Image.h"
#include "common/ui/graphics/Typeface.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vld {

enum class FontSlant : std::int32_t { upright = 0, italic = 1, oblique = 2 };

struct FontStyle {
    // 300 light, 400 normal, 700 bold.
    int weight = 400;
    // 5 is normal.
    int width = 5;
    FontSlant slant = FontSlant::upright;

    // slant × 2^24 + width × 2^16 + weight.
    std::uint32_t packed() const
    {
        return (static_cast<std::uint32_t>(slant) << 24) + (static_cast<std::uint32_t>(width) << 16)
            + static_cast<std::uint32_t>(weight);
    }
    friend bool operator==(const FontStyle&, const FontStyle&) = default;
};

// Starts the graphics side once per process; true when this call started it.
bool initGraphics();
// Drops every cached typeface and image.
void releaseGraphicsCaches();

// The typeface for a family and style, possibly null. "Sans" is the program's
// own Roboto; a family ending in ".ttf" names a font resource; other names are
// looked up among the fonts the program carries, and the default face is the
// last resort.
ptr<Typeface> getTypeface(const std::wstring& family, FontStyle style);
// The cache key of a family and style, such as "Sans_n_5_400".
std::wstring typefaceKey(const std::wstring& family, FontStyle style);
// The resource that holds a "Sans" face of that style.
std::wstring sansFontResource(FontStyle style);
// Index of the style nearest to the wanted one: |width difference| + |weight
// difference|, plus 10000 for another slant; the earlier wins a tie. -1 when empty.
int chooseFontStyle(const std::vector<FontStyle>& styles, FontStyle wanted);

// The decoded picture of an image resource; null when it is missing or not a picture.
Image loadImageResource(const std::wstring& name);

} // namespace vld
