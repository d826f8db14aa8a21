#pragma once
// Draws shapes, paths and images into an Image, under a stack of transforms,
// clips and layers. Units are device pixels until the transform says otherwise.

#include "common/ui/graphics/CornerRadii.h"
#include "common/ui/graphics/Font.h"
#include "common/ui/graphics/Image.h"
#include "common/ui/graphics/Matrix.h"
#include "common/ui/graphics/Paint.h"
#include "common/ui/graphics/Path.h"
#include "common/ui/graphics/Rect.h"
#include "common/ui/graphics/Region.h"

#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;

namespace vld {

class Canvas {
public:
    explicit Canvas(Image target);
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    ~Canvas();

    const Image& getTarget() const { return target; }

    // Each save is undone by one restore; a layer is composited at its restore.
    void save();
    // Draws into an offscreen layer limited to bounds (current units), which the
    // matching restore filters with the paint's colour filter and blends with its alpha.
    void saveLayer(const Rect& bounds, const Paint& paint);
    void restore();
    int getSaveCount() const { return static_cast<int>(saves.size()); }

    void translate(float dx, float dy);
    void scale(float sx, float sy);
    void concat(const Matrix& matrix);
    Matrix getTotalMatrix() const;

    void clipRect(const Rect& rect, bool antialias);
    // The region is in device pixels, whatever the current transform.
    void clipRegion(const Region& region);

    // Replaces every pixel inside the clip with the colour (no blending).
    void drawColor(Color color);
    void drawRect(const Rect& rect, const Paint& paint);
    void drawRoundRect(const Rect& rect, const CornerRadii& radii, const Paint& paint);
    void drawPath(const Path& path, const Paint& paint);
    void drawLine(Point from, Point to, const Paint& paint);
    void drawCircle(Point center, float radius, const Paint& paint);
    // Draws the image with its top-left corner at (x, y); only the paint's alpha is used.
    void drawImage(const Image& image, float x, float y, const Paint* paint = nullptr);
    // Draws the source rectangle of the image (image pixels) scaled into the destination.
    void drawImageRect(const Image& image, const Rect& source, const Rect& destination, ImageFilter filter);
    // Nine-patch: the corners outside the centre rectangle keep their size (shrunk
    // together when the destination is smaller), the edges stretch along one axis
    // and the centre along both.
    void drawImageNine(const Image& image, const IntRect& centre, const Rect& destination, ImageFilter filter);
    // Draws one glyph per code point from the base-line origin, with the paint's colour.
    void drawText(std::wstring_view text, Point origin, const Font& font, const Paint& paint);

private:
    struct SaveEntry {
        bool isLayer;
        Paint layerPaint;
    };

    void applyPaint(const Paint& paint);
    void finishShape(const Paint& paint);

    Image target;
    cairo_t* cr;
    std::vector<SaveEntry> saves;
};

} // namespace vld
