#pragma once
// The in-memory form of every icon: outlines with an optional fill and an
// optional stroke, and a natural size. parseVectorImage reads the program's
// compact ".vec" bytes; text starting with "<" is the SVG form.

#include "common/ui/graphics/Color.h"
#include "common/ui/graphics/Paint.h"
#include "common/ui/graphics/Path.h"

#include <optional>
#include <string>
#include <vector>

namespace vld {

class Canvas;

struct VectorShape {
    Path path;
    std::optional<Paint> fill;
    std::optional<Paint> stroke;
};

struct VectorImage {
    std::vector<VectorShape> shapes;
    float width = 0;
    float height = 0;

    // Paints the shapes from the last to the first, so the first of the file lies on top.
    void draw(Canvas& canvas, bool antiAlias, bool overrideColorEnabled, Color overrideColor,
        bool overrideStrokeWidthEnabled, float overrideStrokeWidth) const;
};

// Never fails: unknown bytes are skipped, a truncated command ends the data,
// and a header that is missing or not a sane size gives an empty image.
VectorImage parseVectorImage(const std::string& bytes);

} // namespace vld
