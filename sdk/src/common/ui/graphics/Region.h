/*
 * Declares a set of device pixels backed by a cairo region, whose copies each own a separate
 * region and whose set operations change the region in place.
 */
#pragma once
// A set of whole device pixels, used for dirty areas and clips.

#include "common/ui/graphics/IntRect.h"

#include <vector>

typedef struct _cairo_region cairo_region_t;

namespace vld {

class Region {
public:
    Region();
    explicit Region(const IntRect& rect);
    Region(const Region& other);
    Region& operator=(const Region& other);
    ~Region();

    bool isEmpty() const;
    void clear();
    void unite(const IntRect& rect);
    void unite(const Region& other);
    void intersect(const Region& other);
    bool intersects(const IntRect& rect) const;
    bool contains(int x, int y) const;
    IntRect bounds() const;
    std::vector<IntRect> rects() const;

    friend bool operator==(const Region& a, const Region& b);

    // The pointer stays owned by the Region and is replaced by clear and by assignment.
    cairo_region_t* cairoRegion() const { return region; }

private:
    cairo_region_t* region;
};

} // namespace vld
