/*
 * Turns text into one glyph and one metrics entry per wide character through the font's typeface,
 * then walks the advances to measure width, count the glyphs that fit and place carets. Without a
 * typeface every result is zero or empty.
 */
#include "common/ui/graphics/TextMeasure.h"

namespace vld {

bool isBlankControl(wchar_t character)
{
    return character < 0x20 || character == 0x7f;
}

GlyphRun toGlyphs(const Font& font, std::wstring_view text)
{
    GlyphRun run;
    if (!font.typeface)
        return run;
    run.glyphs.reserve(text.size());
    run.metrics.reserve(text.size());
    for (const wchar_t character : text) {
        // Control characters (line feeds, tabs) take no room and show nothing.
        if (isBlankControl(character)) {
            run.glyphs.push_back(0);
            run.metrics.push_back({});
            continue;
        }
        const unsigned glyph = font.typeface->glyphIndex(static_cast<char32_t>(character));
        run.glyphs.push_back(glyph);
        run.metrics.push_back(font.typeface->glyphMetrics(glyph, font.size));
    }
    return run;
}

float measureText(const Font& font, std::wstring_view text, Rect* bounds)
{
    const GlyphRun run = toGlyphs(font, text);
    float x = 0;
    Rect ink;
    for (const GlyphMetrics& metrics : run.metrics) {
        // Ink is each glyph's bounds shifted to its pen position; empty bounds, as for control
        // characters, add nothing.
        ink = ink.united(metrics.bounds.offsetBy(x, 0));
        x += metrics.advance;
    }
    if (bounds)
        *bounds = ink;
    return x;
}

std::size_t countFittingGlyphs(const Font& font, std::wstring_view text, float width)
{
    const GlyphRun run = toGlyphs(font, text);
    float x = 0;
    for (std::size_t i = 0; i < run.metrics.size(); ++i) {
        const GlyphMetrics& metrics = run.metrics[i];
        // If the third glyph (i = 2) overflows, 1 is returned, so the glyph before it is dropped
        // too.
        if (x + metrics.bounds.right > width)
            return i >= 2 ? i - 1 : 0;
        x += metrics.advance;
    }
    return run.metrics.size();
}

} // namespace vld

namespace vld {

std::size_t caretIndexAt(const Font& font, std::wstring_view text, float x)
{
    const GlyphRun run = toGlyphs(font, text);
    float pen = 0;
    for (std::size_t i = 0; i < run.metrics.size(); ++i) {
        const float advance = run.metrics[i].advance;
        // The caret goes before a glyph when x is left of its midpoint: with advances 10 and 10, x
        // = 4 gives 0, x = 12 gives 1 and x = 30 gives 2.
        if (x < pen + advance / 2)
            return i;
        pen += advance;
    }
    return run.metrics.size();
}

} // namespace vld
