/*
 * Placement arithmetic for window hosts, with no shared state. The functions turn logical sizes
 * into whole screen pixels, keep or centre rectangles inside an area, and pick the opening client
 * size.
 */
#include "common/ui/WindowGeometry.h"

#include "common/ui/UIComponent.h"

#include <algorithm>
#include <cmath>

namespace vld {
namespace {

constexpr float maxTrackSize = 1000000.0f;

int maxPixels(float logical, float scale)
{
    // Values over the cap return it before multiplying. fmin also caps the product and turns a NaN
    // product into the cap. For example, 300 at scale 1.5 gives 450.
    if (logical > maxTrackSize)
        return static_cast<int>(maxTrackSize);
    return static_cast<int>(std::ceil(std::fmin(logical * scale, maxTrackSize)));
}

float openingExtent(float designed, float minimum, float workArea, float scale)
{
    // Designed 800 on an area 1000 pixels wide at scale 1.5: floor(666.7) is 666, which wins
    // unless the minimum is larger.
    return std::max(minimum, std::min(designed, std::floor(workArea / scale)));
}

} // namespace

WindowSizeLimits windowSizeLimits(const UIComponent& root, float scale)
{
    const Size minimum = root.getMinSize();
    const Size maximum = root.getMaxSize();
    return { static_cast<int>(std::ceil(minimum.width * scale)), static_cast<int>(std::ceil(minimum.height * scale)),
        maxPixels(maximum.width, scale), maxPixels(maximum.height, scale) };
}

IntRect keepRectInside(const IntRect& window, const IntRect& bounds)
{
    int left = window.left;
    int top = window.top;
    // The window first moves back by its overflow past the right and bottom, then left and top are
    // pulled inside; the second step wins when the window is larger than the bounds.
    if (window.right > bounds.right)
        left -= window.right - bounds.right;
    if (window.bottom > bounds.bottom)
        top -= window.bottom - bounds.bottom;
    if (left < bounds.left)
        left = bounds.left;
    if (top < bounds.top)
        top = bounds.top;
    return { left, top, left + window.width(), top + window.height() };
}

IntRect centerRectIn(int width, int height, const IntRect& area)
{
    // Integer division truncates toward zero: an area 101 wide and a width of 50 give an offset of
    // 25.
    const int left = area.left + (area.width() - width) / 2;
    const int top = area.top + (area.height() - height) / 2;
    return { left, top, left + width, top + height };
}

Size openingSize(Size designed, Size minimum, Size workArea, float scale)
{
    return { openingExtent(designed.width, minimum.width, workArea.width, scale),
        openingExtent(designed.height, minimum.height, workArea.height, scale) };
}

} // namespace vld
