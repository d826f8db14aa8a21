/*
 * Wraps a cairo region that each Region owns alone: copy construction and assignment make deep
 * copies, so two regions never share state. Rectangles are converted between edge form and cairo's
 * origin-and-size form. The set operations change this region in place.
 */
#include "common/ui/graphics/Region.h"

#include <cairo.h>

namespace vld {
namespace {

cairo_rectangle_int_t toCairo(const IntRect& rect)
{
    // An IntRect (2, 3, 10, 8) becomes x 2, y 3, width 8, height 5.
    return { rect.left, rect.top, rect.width(), rect.height() };
}

IntRect fromCairo(const cairo_rectangle_int_t& rect)
{
    return { rect.x, rect.y, rect.x + rect.width, rect.y + rect.height };
}

} // namespace

Region::Region()
    : region(cairo_region_create())
{
}

Region::Region(const IntRect& rect)
    : Region()
{
    unite(rect);
}

Region::Region(const Region& other)
    : region(cairo_region_copy(other.region))
{
}

Region& Region::operator=(const Region& other)
{
    if (this != &other) {
        cairo_region_t* copy = cairo_region_copy(other.region);
        cairo_region_destroy(region);
        region = copy;
    }
    return *this;
}

Region::~Region()
{
    cairo_region_destroy(region);
}

bool Region::isEmpty() const
{
    return cairo_region_is_empty(region);
}

void Region::clear()
{
    cairo_region_t* empty = cairo_region_create();
    cairo_region_destroy(region);
    region = empty;
}

void Region::unite(const IntRect& rect)
{
    // Empty rectangles are skipped, so one with a negative width never reaches cairo.
    if (rect.isEmpty())
        return;
    const cairo_rectangle_int_t cairoRect = toCairo(rect);
    cairo_region_union_rectangle(region, &cairoRect);
}

void Region::unite(const Region& other)
{
    cairo_region_union(region, other.region);
}

void Region::intersect(const Region& other)
{
    cairo_region_intersect(region, other.region);
}

bool Region::intersects(const IntRect& rect) const
{
    if (rect.isEmpty())
        return false;
    const cairo_rectangle_int_t cairoRect = toCairo(rect);
    // Any overlap, partial or full, counts; only a rectangle wholly outside answers false.
    return cairo_region_contains_rectangle(region, &cairoRect) != CAIRO_REGION_OVERLAP_OUT;
}

bool Region::contains(int x, int y) const
{
    return cairo_region_contains_point(region, x, y);
}

IntRect Region::bounds() const
{
    cairo_rectangle_int_t extents;
    cairo_region_get_extents(region, &extents);
    return fromCairo(extents);
}

std::vector<IntRect> Region::rects() const
{
    std::vector<IntRect> result;
    // Cairo keeps a region as non-overlapping rectangles, which are read out in its order.
    const int count = cairo_region_num_rectangles(region);
    result.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        cairo_rectangle_int_t rect;
        cairo_region_get_rectangle(region, i, &rect);
        result.push_back(fromCairo(rect));
    }
    return result;
}

bool operator==(const Region& a, const Region& b)
{
    // Regions compare by the pixels they cover.
    return cairo_region_equal(a.region, b.region);
}

} // namespace vld
