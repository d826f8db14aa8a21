/*
 * Builds a path as a flat list of verbs carrying up to three points each: segment methods append
 * elements, the shape helpers compose them, and lastPoint tells where the pen stands for segments
 * that start from it, such as quadTo. Curves are stored only as cubics, and circles and rounded
 * corners are drawn with one cubic per quarter arc.
 */
#include "common/ui/graphics/Path.h"

#include <algorithm>

namespace vld {

void Path::moveTo(Point point)
{
    // Points a verb does not use stay at (0, 0); transform maps them as well.
    elements.push_back({ Verb::move, { point, {}, {} } });
}

void Path::lineTo(Point point)
{
    elements.push_back({ Verb::line, { point, {}, {} } });
}

void Path::cubicTo(Point control1, Point control2, Point end)
{
    elements.push_back({ Verb::cubic, { control1, control2, end } });
}

void Path::close()
{
    elements.push_back({ Verb::close, {} });
}

} // namespace vld

namespace vld {
namespace {

// The control distance of a cubic that draws a quarter ellipse.
constexpr float quarterArc = 0.5522847498f;

} // namespace

void Path::quadTo(Point control, Point end)
{
    const Point start = lastPoint();
    // Each cubic control lies two thirds of the way from an end point towards the quadratic
    // control: from (0, 0) via (3, 0) to (3, 3) the controls are (2, 0) and (3, 1).
    cubicTo(start + (control - start) * (2.0f / 3.0f), end + (control - end) * (2.0f / 3.0f), end);
}

void Path::addRect(const Rect& rect)
{
    moveTo({ rect.left, rect.top });
    lineTo({ rect.right, rect.top });
    lineTo({ rect.right, rect.bottom });
    lineTo({ rect.left, rect.bottom });
    close();
}

void Path::addRoundRect(const Rect& rect, float radiusX, float radiusY)
{
    const float width = rect.right - rect.left;
    const float height = rect.bottom - rect.top;
    float rx = std::max(radiusX, 0.0f);
    float ry = std::max(radiusY, 0.0f);
    // A zero or negative radius on either axis gives square corners.
    if (rx <= 0 || ry <= 0) {
        addRect(rect);
        return;
    }
    // Both radii shrink by one factor so that the corners keep their proportions: a 10-wide
    // rectangle with radius 8 scales by 10 / 16, giving 5.
    const float shrink = std::min({ 1.0f, width / (2 * rx), height / (2 * ry) });
    rx *= shrink;
    ry *= shrink;
    const float kx = rx * quarterArc;
    const float ky = ry * quarterArc;
    const float l = rect.left;
    const float t = rect.top;
    const float r = rect.right;
    const float b = rect.bottom;
    moveTo({ l + rx, t });
    lineTo({ r - rx, t });
    cubicTo({ r - rx + kx, t }, { r, t + ry - ky }, { r, t + ry });
    lineTo({ r, b - ry });
    cubicTo({ r, b - ry + ky }, { r - rx + kx, b }, { r - rx, b });
    lineTo({ l + rx, b });
    cubicTo({ l + rx - kx, b }, { l, b - ry + ky }, { l, b - ry });
    lineTo({ l, t + ry });
    cubicTo({ l, t + ry - ky }, { l + rx - kx, t }, { l + rx, t });
    close();
}

void Path::addCircle(Point center, float radius)
{
    // Written as !(radius > 0) so that NaN, zero and negative radii all add nothing.
    if (!(radius > 0))
        return;
    const float k = radius * quarterArc;
    const float x = center.x;
    const float y = center.y;
    const float r = radius;
    moveTo({ x + r, y });
    cubicTo({ x + r, y + k }, { x + k, y + r }, { x, y + r });
    cubicTo({ x - k, y + r }, { x - r, y + k }, { x - r, y });
    cubicTo({ x - r, y - k }, { x - k, y - r }, { x, y - r });
    cubicTo({ x + k, y - r }, { x + r, y - k }, { x + r, y });
    close();
}

void Path::transform(const Matrix& matrix)
{
    for (Element& element : elements)
        for (Point& point : element.points)
            point = matrix.map(point);
}

Point Path::lastPoint() const
{
    if (elements.empty())
        return {};
    const Element& last = elements.back();
    switch (last.verb) {
    case Verb::move:
    case Verb::line:
        return last.points[0];
    case Verb::cubic:
        return last.points[2];
    case Verb::close:
        break;
    }
    // After a close, the contour's start is the most recent move.
    for (auto it = elements.rbegin(); it != elements.rend(); ++it)
        if (it->verb == Verb::move)
            return it->points[0];
    return {};
}

} // namespace vld
