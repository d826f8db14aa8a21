#pragma once
// One font file opened with FreeType and usable by Cairo. Glyphs are mapped
// one per code point (no shaping) and measured unhinted, so widths scale
// linearly with the size.

#include "common/system/Ptr.h"
#include "common/ui/graphics/Rect.h"

#include <cstddef>
#include <map>
#include <string>

typedef struct _cairo_font_face cairo_font_face_t;
typedef struct _cairo_scaled_font cairo_scaled_font_t;

namespace vld {

struct GlyphMetrics {
    float advance = 0;
    // Ink bounds relative to the pen position on the base line; empty for blank glyphs.
    Rect bounds;
};

class Typeface {
public:
    // Opens face 0 of the font file in memory; the bytes are not copied, so
    // keepAlive must own them. Null when FreeType cannot read them.
    static ptr<Typeface> fromMemory(const void* data, std::size_t size, ptr<const void> keepAlive);
    Typeface(const Typeface&) = delete;
    Typeface& operator=(const Typeface&) = delete;
    ~Typeface();

    std::string familyName() const;
    unsigned glyphIndex(char32_t character) const;
    GlyphMetrics glyphMetrics(unsigned glyph, float size);
    // The underline thickness at that size; 0 when the font gives none.
    float underlineThickness(float size) const;

    cairo_font_face_t* cairoFace() const { return face; }
    // A scaled font of this face at the size, cached per size.
    cairo_scaled_font_t* scaledFont(float size);

private:
    struct FaceData;
    explicit Typeface(FaceData* faceData);

    FaceData* faceData;
    cairo_font_face_t* face;
    std::map<float, cairo_scaled_font_t*> scaledFonts;
};

} // namespace vld
