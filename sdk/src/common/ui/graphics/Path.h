#pragma once
// An outline of straight and curved segments, filled or stroked by a Canvas.

#include "common/ui/graphics/Point.h"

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
    void close();

    void setFillRule(FillRule rule) { fillRule = rule; }
    FillRule getFillRule() const { return fillRule; }

    bool isEmpty() const { return elements.empty(); }
    const std::vector<Element>& getElements() const { return elements; }

private:
    std::vector<Element> elements;
    FillRule fillRule = FillRule::winding;
};

} // namespace vld
