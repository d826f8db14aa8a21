#pragma once
// Measures text glyph by glyph: one glyph per code point, no shaping, no
// kerning. Every width is in the units of the font's size.

#include "common/ui/graphics/Font.h"
#include "common/ui/graphics/Rect.h"

#include <string_view>
#include <vector>

namespace vld {

struct GlyphRun {
    std::vector<unsigned> glyphs;
    std::vector<GlyphMetrics> metrics;
};

// Characters that take no room and draw nothing.
bool isBlankControl(wchar_t character);

GlyphRun toGlyphs(const Font& font, std::wstring_view text);

// The advance width; bounds (optional) receives the ink bounds relative to the
// start of the base line, empty when nothing is inked.
float measureText(const Font& font, std::wstring_view text, Rect* bounds = nullptr);

// How many glyphs of the text fit into the width: glyph i fits when the
// advances before it plus the right edge of its ink stay within the width.
// When not all fit, the count is one less than the number that fit (0 when
// at most one fits), which leaves the caret before the last fitting glyph.
std::size_t countFittingGlyphs(const Font& font, std::wstring_view text, float width);

// The caret index whose glyph edge lies nearest to x (0 to the glyph count).
std::size_t caretIndexAt(const Font& font, std::wstring_view text, float x);

} // namespace vld
