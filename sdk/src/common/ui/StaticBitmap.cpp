/*
 * Shows one image in one of several modes: stretched over the component, fitted inside it with its
 * aspect ratio kept, drawn as a nine-patch, or otherwise at its own pixel size. layout sets the
 * minimum or fixed size that each mode needs before the base layout runs. draw picks the matching
 * canvas call.
 */
#include "common/ui/StaticBitmap.h"

#include "common/ui/graphics/Canvas.h"

#include <algorithm>

namespace vld {

StaticBitmap::StaticBitmap() = default;

StaticBitmap::~StaticBitmap() = default;

void StaticBitmap::propertiesChanged(const ChangeSet& changes)
{
    UIComponent::propertiesChanged(changes);
    // Image or mode changes affect the size, so they request layout; sampling only affects pixels.
    if (changes.contains(&image) || changes.contains(&mode))
        invalidate(propertyKeys::layout);
    if (changes.contains(&sampling))
        repaint();
}

void StaticBitmap::layout()
{
    if (mode == fit && !image.isNull()) {
        // The minimum follows the picture's aspect ratio from the axis the parent
        // decides (a filled one), or else is the fitted size itself, so that it
        // never grows from the size it produced.
        const Size current = getSize();
        const float iw = static_cast<float>(image.width());
        const float ih = static_cast<float>(image.height());
        const bool fillX = getHorizontalAlignment() == Alignment::fill;
        const bool fillY = getVerticalAlignment() == Alignment::fill;
        // For example, a 200 × 100 component showing a 400 × 100 image gives f 0.5. With no filled
        // axis the minimum is 200 × 50, and with a filled width it is 0 × 50.
        const float f = std::min(current.width / iw, current.height / ih);
        const float minWidth = fillX ? 0 : fillY ? iw * current.height / ih : iw * f;
        const float minHeight = fillY ? 0 : fillX ? ih * current.width / iw : ih * f;
        setMinSize(minWidth, minHeight);
    } else {
        // Any mode other than these three pins the component to the image's pixel size.
        if (mode != stretch && mode != fit && mode != ninePatch && !image.isNull())
            setFixedSize(static_cast<float>(image.width()), static_cast<float>(image.height()));
        setMinSize(0, 0);
    }
    UIComponent::layout();
}

void StaticBitmap::draw(Canvas& canvas)
{
    if (image.isNull())
        return;
    const Size size = getSize();
    const float iw = static_cast<float>(image.width());
    const float ih = static_cast<float>(image.height());
    const Rect whole { 0, 0, iw, ih };
    switch (mode) {
    case stretch:
        canvas.drawImageRect(image, whole, Rect::fromSize(size), sampling);
        break;
    case fit: {
        // The image is scaled by the smaller ratio and centred: a 400 × 100 image in 200 × 100 is
        // drawn at 200 × 50 with y 25.
        const float f = std::min(size.width / iw, size.height / ih);
        const float w = iw * f;
        const float h = ih * f;
        const float x = (size.width - w) / 2;
        const float y = (size.height - h) / 2;
        canvas.drawImageRect(image, whole, Rect { x, y, x + w, y + h }, sampling);
        break;
    }
    case ninePatch:
        canvas.drawImageNine(image, nineCentre, Rect::fromSize(size), sampling);
        break;
    default:
        canvas.drawImageRect(image, whole, whole, sampling);
        break;
    }
}

} // namespace vld
