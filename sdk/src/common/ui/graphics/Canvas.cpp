/*
 * Implements Canvas on cairo. Each draw call builds a cairo path and passes it to finishShape,
 * which sets the source through applyPaint, then fills or strokes. save and saveLayer each push a
 * cairo state together with a SaveEntry, and restore pops them as a pair, compositing a layer
 * group with its colour filter and alpha. The destructor unwinds any open saves before releasing
 * the context. Anti-aliasing and fill rule are changed per call and set back to cairo's defaults
 * afterwards, so one draw does not leak into the next.
 */
#include "common/ui/graphics/Canvas.h"

#include "common/ui/graphics/TextMeasure.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vld {
namespace {

void setSourceColor(cairo_t* cr, Color color)
{
    // Channels go from 0..255 to cairo's 0..1 range.
    cairo_set_source_rgba(
        cr, colorRed(color) / 255.0, colorGreen(color) / 255.0, colorBlue(color) / 255.0, colorAlpha(color) / 255.0);
}

cairo_matrix_t toCairo(const Matrix& m)
{
    // Field order matches cairo_matrix_t, so the conversion is a copy in both directions.
    return { m.xx, m.yx, m.xy, m.yy, m.x0, m.y0 };
}

void addRoundRect(cairo_t* cr, const Rect& rect, const CornerRadii& corners)
{
    // Radii that do not fit are scaled down together, keeping their proportions.
    const float width = rect.width();
    const float height = rect.height();
    const auto& r = corners.radii;
    // Each side must hold the two radii meeting along it, and the smallest ratio wins: width 100
    // with radii 80 and 80 gives 0.625, so both become 50.
    float factor = 1;
    auto limit = [&factor](float side, float a, float b) {
        if (a + b > side && a + b > 0)
            factor = std::min(factor, side / (a + b));
    };
    limit(width, r[0], r[1]);
    limit(height, r[1], r[2]);
    limit(width, r[2], r[3]);
    limit(height, r[3], r[0]);
    // Negative radii become 0 after scaling, which gives a square corner.
    const double ul = std::max(0.0f, r[0] * factor), ur = std::max(0.0f, r[1] * factor);
    const double lr = std::max(0.0f, r[2] * factor), ll = std::max(0.0f, r[3] * factor);
    constexpr double pi = std::numbers::pi;
    // The new sub-path keeps the outline from joining an earlier current point; the arcs run
    // clockwise from the upper-right corner.
    cairo_new_sub_path(cr);
    cairo_arc(cr, rect.right - ur, rect.top + ur, ur, -pi / 2, 0);
    cairo_arc(cr, rect.right - lr, rect.bottom - lr, lr, 0, pi / 2);
    cairo_arc(cr, rect.left + ll, rect.bottom - ll, ll, pi / 2, pi);
    cairo_arc(cr, rect.left + ul, rect.top + ul, ul, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

} // namespace

// target is declared before cr, so the surface exists when the context is created on it.
Canvas::Canvas(Image image)
    : target(std::move(image))
    , cr(cairo_create(target.cairoSurface()))
{
}

Canvas::~Canvas()
{
    // Unwinding first composites any layer still open into the target; markDirty runs only after
    // the context is gone.
    while (!saves.empty())
        restore();
    cairo_destroy(cr);
    target.markDirty();
}

void Canvas::save()
{
    cairo_save(cr);
    // A plain save carries no layer paint.
    saves.push_back({ false, {} });
}

void Canvas::saveLayer(const Rect& bounds, const Paint& paint)
{
    cairo_save(cr);
    // The clip comes before push_group so the group is bounded by it, and the cairo_save taken
    // first lets restore drop that clip again.
    cairo_rectangle(cr, bounds.left, bounds.top, bounds.width(), bounds.height());
    cairo_clip(cr);
    cairo_push_group(cr);
    saves.push_back({ true, paint });
}

void Canvas::restore()
{
    // An unmatched restore is ignored, so the cairo state stack is never popped past the saves
    // recorded here.
    if (saves.empty())
        return;
    const SaveEntry entry = std::move(saves.back());
    saves.pop_back();
    if (entry.isLayer) {
        // The group is popped before cairo_restore, mirroring the push that followed the save in
        // saveLayer.
        cairo_pattern_t* layer = cairo_pop_group(cr);
        if (entry.layerPaint.colorFilter) {
            cairo_surface_t* surface = nullptr;
            cairo_pattern_get_surface(layer, &surface);
            // The filter works on raw 32-bit pixels, so the group surface is mapped to an image,
            // flushed before the call and marked dirty after it.
            cairo_surface_t* mapped = cairo_surface_map_to_image(surface, nullptr);
            cairo_surface_flush(mapped);
            entry.layerPaint.colorFilter->apply(reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(mapped)),
                cairo_image_surface_get_width(mapped), cairo_image_surface_get_height(mapped),
                cairo_image_surface_get_stride(mapped));
            cairo_surface_mark_dirty(mapped);
            cairo_surface_unmap_image(surface, mapped);
        }
        cairo_set_source(cr, layer);
        // Only the alpha of the layer paint's colour is used: 128 blends the group at about half
        // strength.
        cairo_paint_with_alpha(cr, colorAlpha(entry.layerPaint.color) / 255.0);
        cairo_pattern_destroy(layer);
    }
    cairo_restore(cr);
}

void Canvas::translate(float dx, float dy)
{
    cairo_translate(cr, dx, dy);
}

void Canvas::scale(float sx, float sy)
{
    cairo_scale(cr, sx, sy);
}

void Canvas::concat(const Matrix& matrix)
{
    const cairo_matrix_t m = toCairo(matrix);
    cairo_transform(cr, &m);
}

Matrix Canvas::getTotalMatrix() const
{
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    return { m.xx, m.yx, m.xy, m.yy, m.x0, m.y0 };
}

void Canvas::clipRect(const Rect& rect, bool antialias)
{
    // Anti-aliasing is chosen for this clip only and reset to cairo's default straight after.
    cairo_set_antialias(cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(cr, rect.left, rect.top, rect.width(), rect.height());
    cairo_clip(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
}

void Canvas::clipRegion(const Region& region)
{
    cairo_matrix_t kept;
    cairo_get_matrix(cr, &kept);
    // Under the identity matrix the rectangles are taken as device pixels; the saved matrix is
    // then put back, while the clip stays.
    cairo_identity_matrix(cr);
    for (const IntRect& rect : region.rects())
        cairo_rectangle(cr, rect.left, rect.top, rect.width(), rect.height());
    cairo_clip(cr);
    cairo_set_matrix(cr, &kept);
}

void Canvas::drawColor(Color color)
{
    cairo_save(cr);
    // SOURCE replaces the pixels rather than blending; save and restore bring the previous
    // operator back.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    setSourceColor(cr, color);
    cairo_paint(cr);
    cairo_restore(cr);
}

void Canvas::drawRect(const Rect& rect, const Paint& paint)
{
    cairo_new_path(cr);
    cairo_rectangle(cr, rect.left, rect.top, rect.width(), rect.height());
    finishShape(paint);
}

void Canvas::drawRoundRect(const Rect& rect, const CornerRadii& radii, const Paint& paint)
{
    cairo_new_path(cr);
    addRoundRect(cr, rect, radii);
    finishShape(paint);
}

void Canvas::drawPath(const Path& path, const Paint& paint)
{
    cairo_new_path(cr);
    for (const Path::Element& element : path.getElements()) {
        const Point* p = element.points;
        switch (element.verb) {
        case Path::Verb::move:
            cairo_move_to(cr, p[0].x, p[0].y);
            break;
        case Path::Verb::line:
            cairo_line_to(cr, p[0].x, p[0].y);
            break;
        case Path::Verb::cubic:
            cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
            break;
        case Path::Verb::close:
            cairo_close_path(cr);
            break;
        }
    }
    // The fill rule comes from the path and is put back to winding afterwards, so later draws
    // start from winding.
    cairo_set_fill_rule(
        cr, path.getFillRule() == Path::FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    finishShape(paint);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

void Canvas::drawLine(Point from, Point to, const Paint& paint)
{
    // A line has no inside, so the copy is stroked whatever the paint's style.
    Paint stroked = paint;
    stroked.style = Paint::Style::stroke;
    cairo_new_path(cr);
    cairo_move_to(cr, from.x, from.y);
    cairo_line_to(cr, to.x, to.y);
    finishShape(stroked);
}

void Canvas::drawCircle(Point center, float radius, const Paint& paint)
{
    cairo_new_path(cr);
    cairo_arc(cr, center.x, center.y, radius, 0, 2 * std::numbers::pi);
    finishShape(paint);
}

void Canvas::drawImage(const Image& image, float x, float y, const Paint* paint)
{
    if (image.isNull())
        return;
    cairo_save(cr);
    cairo_set_source_surface(cr, image.cairoSurface(), x, y);
    // A paint with alpha 255 gives the same result as no paint.
    if (paint)
        cairo_paint_with_alpha(cr, colorAlpha(paint->color) / 255.0);
    else
        cairo_paint(cr);
    cairo_restore(cr);
}

void Canvas::drawImageRect(const Image& image, const Rect& source, const Rect& destination, ImageFilter filter)
{
    // An empty source would give a zero divisor in the scale below.
    if (image.isNull() || source.isEmpty() || destination.isEmpty())
        return;
    // A sub-surface with padded edges keeps pixels outside the source from bleeding in.
    cairo_surface_t* part = cairo_surface_create_for_rectangle(
        image.cairoSurface(), source.left, source.top, source.width(), source.height());
    cairo_save(cr);
    cairo_rectangle(cr, destination.left, destination.top, destination.width(), destination.height());
    cairo_clip(cr);
    cairo_translate(cr, destination.left, destination.top);
    // A source 10 pixels wide drawn 30 wide scales by 3.
    cairo_scale(cr, destination.width() / source.width(), destination.height() / source.height());
    cairo_set_source_surface(cr, part, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, filter == ImageFilter::nearest ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(part);
}

void Canvas::drawImageNine(const Image& image, const IntRect& centre, const Rect& destination, ImageFilter filter)
{
    if (image.isNull())
        return;
    const float width = static_cast<float>(image.width());
    const float height = static_cast<float>(image.height());
    // The centre is clamped into the image, with right at least left and bottom at least top, so
    // no part has a negative size.
    const float left = std::clamp(static_cast<float>(centre.left), 0.0f, width);
    const float top = std::clamp(static_cast<float>(centre.top), 0.0f, height);
    const float right = std::clamp(static_cast<float>(centre.right), left, width);
    const float bottom = std::clamp(static_cast<float>(centre.bottom), top, height);
    // Source and destination edges per axis: start, centre start, centre end, end.
    auto axis = [](float size, float nearEdge, float farEdge, float from, float to, float(&out)[4]) {
        const float nearPart = nearEdge;
        const float farPart = size - farEdge;
        const float available = to - from;
        // Image 30 wide, centre from 10 to 20, destination 12 wide: the corners need 20, so shrink
        // is 0.6, the edges end at from + 6 and to - 6, and the centre gets zero width.
        const float shrink
            = nearPart + farPart > available && nearPart + farPart > 0 ? available / (nearPart + farPart) : 1.0f;
        out[0] = from;
        out[1] = from + nearPart * shrink;
        out[2] = to - farPart * shrink;
        out[3] = to;
    };
    const float sourceX[4] = { 0, left, right, width };
    const float sourceY[4] = { 0, top, bottom, height };
    float targetX[4];
    float targetY[4];
    axis(width, left, right, destination.left, destination.right, targetX);
    axis(height, top, bottom, destination.top, destination.bottom, targetY);
    // One drawImageRect per patch; patches of zero size are skipped there.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            drawImageRect(image, Rect { sourceX[column], sourceY[row], sourceX[column + 1], sourceY[row + 1] },
                Rect { targetX[column], targetY[row], targetX[column + 1], targetY[row + 1] }, filter);
}

void Canvas::drawText(std::wstring_view text, Point origin, const Font& font, const Paint& paint)
{
    if (!font.typeface || text.empty())
        return;
    const GlyphRun run = toGlyphs(font, text);
    std::vector<cairo_glyph_t> glyphs;
    glyphs.reserve(run.glyphs.size());
    double x = origin.x;
    for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
        // Blank control characters get no glyph but still advance the pen.
        if (!isBlankControl(text[i]))
            glyphs.push_back({ run.glyphs[i], x, origin.y });
        x += run.metrics[i].advance;
    }
    cairo_save(cr);
    cairo_set_font_face(cr, font.typeface->cairoFace());
    cairo_set_font_size(cr, font.size);
    cairo_font_options_t* options = cairo_font_options_create();
    // Hinting is off so the glyphs sit exactly at the advances added up above.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, paint.antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    applyPaint(paint);
    if (font.embolden) {
        // Outlines grow by a share of the size that falls from 1/24 at 9 units to 1/32 at 36.
        const float ratio = std::clamp((font.size - 9.0f) / 27.0f, 0.0f, 1.0f);
        const float extra = font.size * (1.0f / 24.0f + ratio * (1.0f / 32.0f - 1.0f / 24.0f));
        // At size 18 the ratio is 1/3 and extra is about 0.69; the stroke is centred on the
        // outline, so each side grows by half of that.
        cairo_new_path(cr);
        cairo_glyph_path(cr, glyphs.data(), static_cast<int>(glyphs.size()));
        // fill_preserve keeps the glyph path for the stroke that follows, and both use the same
        // source.
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, extra);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    } else {
        cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    }
    cairo_restore(cr);
}

void Canvas::applyPaint(const Paint& paint)
{
    // finishShape resets this after drawing; drawText undoes it with its own restore.
    cairo_set_antialias(cr, paint.antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    if (paint.gradient) {
        const LinearGradient& gradient = *paint.gradient;
        cairo_pattern_t* pattern
            = cairo_pattern_create_linear(gradient.start.x, gradient.start.y, gradient.end.x, gradient.end.y);
        for (const LinearGradient::Stop& stop : gradient.stops)
            cairo_pattern_add_color_stop_rgba(pattern, stop.offset, colorRed(stop.color) / 255.0,
                colorGreen(stop.color) / 255.0, colorBlue(stop.color) / 255.0, colorAlpha(stop.color) / 255.0);
        cairo_set_source(cr, pattern);
        // cairo holds its own reference to the source, so the local one is released at once.
        cairo_pattern_destroy(pattern);
    } else {
        setSourceColor(cr, paint.color);
    }
}

void Canvas::finishShape(const Paint& paint)
{
    applyPaint(paint);
    if (paint.style == Paint::Style::fill) {
        cairo_fill(cr);
    } else {
        double width = paint.strokeWidth;
        // A width of 0 or less strokes a hairline one device pixel wide: under a scale of 2 that
        // is 0.5 user units.
        if (width <= 0) {
            double dx = 1, dy = 0;
            cairo_device_to_user_distance(cr, &dx, &dy);
            width = std::hypot(dx, dy);
        }
        cairo_set_line_width(cr, width);
        cairo_stroke(cr);
    }
    // cairo_fill and cairo_stroke consume the path, so only the anti-alias setting needs resetting
    // here.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
}

} // namespace vld
