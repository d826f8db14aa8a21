#pragma once
// An outline of straight and curved segments, filled or stroked by a Canvas.

#include "common/ui/graphics/Matrix.h"
#include "common/ui/graphics/Point.h"
#include "common/ui/graphics/Rect.h"

#include <vector>

namespace vld {

class Path {
public:
    enum class Verb { move, line, cubic, close };
    enum class FillRule { winding, evenOdd };

    struct Element {
        Verb verb;
        Point points[3];
    };

    void moveTo(Point point);
    void lineTo(Point point);
    void cubicTo(Point control1, Point control2, Point end);
    // A quadratic segment from the last point, kept as the equal cubic.
    void quadTo(Point control, Point end);
    void close();
    // Closed contours, clockwise on screen, starting at the top-left corner
    // (rectangles) or at the rightmost point (circles).
    void addRect(const Rect& rect);
    // Radii larger than half the side shrink together to fit.
    void addRoundRect(const Rect& rect, float radiusX, float radiusY);
    void addCircle(Point center, float radius);
    void transform(const Matrix& matrix);
    // The end of the last segment; after a close, the start of that contour; (0, 0) when empty.
    Point lastPoint() const;

    void setFillRule(FillRule rule) { fillRule = rule; }
    FillRule getFillRule() const { return fillRule; }

    bool isEmpty() const { return elements.empty(); }
    const std::vector<Element>& getElements() const { return elements; }

private:
    std::vector<Element> elements;
    FillRule fillRule = FillRule::winding;
};

} // namespace vld
