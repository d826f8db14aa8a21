/*
 * Wraps one in-memory font file as a FreeType face handed to Cairo, and measures glyphs at any
 * size through a per-typeface cache of Cairo scaled fonts. The FreeType face and the owner of its
 * bytes live in FaceData. The Cairo face owns FaceData through user data, so both are freed only
 * when Cairo's last reference goes. Every face comes from one process-wide FreeType library.
 */
#include "common/ui/graphics/Typeface.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace vld {
namespace {

// Created on first use and never released; a failed init leaves it null for every later call, and
// fromMemory then returns null.
FT_Library freeTypeLibrary()
{
    // Lives for the whole process: faces may outlast every typeface in Cairo's own caches.
    static FT_Library library = [] {
        FT_Library created = nullptr;
        if (FT_Init_FreeType(&created) != 0)
            return FT_Library(nullptr);
        return created;
    }();
    return library;
}

// Sizes kept per typeface before the whole set of scaled fonts is dropped.
constexpr std::size_t maxScaledFonts = 32;

// Only its address matters: it names the FaceData slot in the Cairo face's user data.
const cairo_user_data_key_t faceDataKey {};

} // namespace

// Owned by the Cairo font face, which may outlive the Typeface.
struct Typeface::FaceData {
    FT_Face ftFace = nullptr;
    ptr<const void> keepAlive;

    // Members are destroyed after this body, so keepAlive still holds the bytes while FreeType
    // closes the face.
    ~FaceData()
    {
        if (ftFace)
            FT_Done_Face(ftFace);
    }
};

ptr<Typeface> Typeface::fromMemory(const void* data, std::size_t size, ptr<const void> keepAlive)
{
    FT_Library library = freeTypeLibrary();
    if (!library || size == 0)
        return {};
    auto faceData = std::make_unique<FaceData>();
    faceData->keepAlive = std::move(keepAlive);
    if (FT_New_Memory_Face(library, static_cast<const FT_Byte*>(data), static_cast<FT_Long>(size), 0, &faceData->ftFace)
        != 0) {
        // Reset so that the FaceData freed with the unique_ptr does not close a face that was
        // never opened.
        faceData->ftFace = nullptr;
        return {};
    }
    return ptr<Typeface>(new Typeface(faceData.release()));
}

Typeface::Typeface(FaceData* data)
    : faceData(data)
    , face(cairo_ft_font_face_create_for_ft_face(data->ftFace, 0))
{
    // The deleter runs when the face's last reference goes, and scaled fonts made from it also
    // hold references.
    cairo_font_face_set_user_data(face, &faceDataKey, data, [](void* p) { delete static_cast<FaceData*>(p); });
}

Typeface::~Typeface()
{
    for (auto& [size, font] : scaledFonts)
        cairo_scaled_font_destroy(font);
    cairo_font_face_destroy(face);
}

std::string Typeface::familyName() const
{
    return faceData->ftFace->family_name ? faceData->ftFace->family_name : "";
}

unsigned Typeface::glyphIndex(char32_t character) const
{
    return FT_Get_Char_Index(faceData->ftFace, character);
}

cairo_scaled_font_t* Typeface::scaledFont(float size)
{
    // Sizes match exactly as floats, so 12 and 12.0001 get separate entries.
    if (const auto found = scaledFonts.find(size); found != scaledFonts.end())
        return found->second;
    // The 33rd distinct size drops every cached size at once, releasing the map's references, and
    // the cache restarts with one entry.
    if (scaledFonts.size() >= maxScaledFonts) {
        for (auto& [kept, font] : scaledFonts)
            cairo_scaled_font_destroy(font);
        scaledFonts.clear();
    }
    cairo_matrix_t fontMatrix;
    // The em maps to size units and the device transform is identity, so extents come back in the
    // units of the size.
    cairo_matrix_init_scale(&fontMatrix, size, size);
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    // Unhinted outlines and metrics: layout stays the same at every scale.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_scaled_font_t* font = cairo_scaled_font_create(face, &fontMatrix, &identity, options);
    cairo_font_options_destroy(options);
    scaledFonts.emplace(size, font);
    return font;
}

GlyphMetrics Typeface::glyphMetrics(unsigned glyph, float size)
{
    cairo_glyph_t cairoGlyph { glyph, 0, 0 };
    cairo_text_extents_t extents;
    cairo_scaled_font_glyph_extents(scaledFont(size), &cairoGlyph, 1, &extents);
    GlyphMetrics metrics;
    metrics.advance = static_cast<float>(extents.x_advance);
    // A glyph with no ink, such as a space, keeps the empty default bounds but still reports its
    // advance. Bearing 1 with width 5 gives left 1 and right 6.
    if (extents.width > 0 && extents.height > 0)
        metrics.bounds = { static_cast<float>(extents.x_bearing), static_cast<float>(extents.y_bearing),
            static_cast<float>(extents.x_bearing + extents.width),
            static_cast<float>(extents.y_bearing + extents.height) };
    return metrics;
}

float Typeface::underlineThickness(float size) const
{
    const FT_Face ft = faceData->ftFace;
    if (!FT_IS_SCALABLE(ft) || ft->units_per_EM == 0 || ft->underline_thickness <= 0)
        return 0;
    // Thickness 50 in a 1000-unit em at size 12 gives 0.6.
    return size * static_cast<float>(ft->underline_thickness) / static_cast<float>(ft->units_per_EM);
}

} // namespace vld
