// How a UIComponent paints its box and content, directly or through its offscreen cache.

#include "common/system/Log.h"
#include "common/ui/UI.h"
#include "common/ui/UIComponent.h"
#include "common/ui/graphics/Canvas.h"

#include <cmath>
#include <utility>

namespace vld {
namespace {

constexpr Color shadowColor = 0x20000000;

} // namespace

// The paint order is shadow, background, then content through draw(), with the border on top.
void UIComponent::paint(Canvas& canvas)
{
    const float w = size.width;
    const float h = size.height;
    const float s = shadowSize;
    const bool rounded = !cornerRadii.isZero();
    auto drawBox = [&](const Rect& rect, const Paint& paint) {
        if (rounded)
            canvas.drawRoundRect(rect, cornerRadii, paint);
        else
            canvas.drawRect(rect, paint);
    };

    if (s > 0) {
        const Paint paint = Paint::fill(shadowColor);
        if (rounded || backgroundColor <= 0xfeffffff) {
            // The shadow is the box shifted down and right by the shadow size.
            drawBox(Rect { s, s, w + s, h + s }, paint);
        } else {
            // An opaque square box hides the rest: paint only the visible L-shaped strip.
            Path strip;
            strip.moveTo({ s + w, s + h });
            strip.lineTo({ s, s + h });
            // The strip starts one unit inside the box's bottom and right edges, so it overlaps
            // the box slightly.
            strip.lineTo({ s, h - 1 });
            strip.lineTo({ w - 1, h - 1 });
            strip.lineTo({ w - 1, s });
            strip.lineTo({ s + w, s });
            strip.close();
            canvas.drawPath(strip, paint);
        }
    }
    // A fully transparent background is skipped.
    if (colorAlpha(backgroundColor) != 0)
        drawBox(Rect { 0, 0, w, h }, Paint::fill(backgroundColor));
    draw(canvas);
    if (colorAlpha(borderColor) != 0 && borderWidth > 0)
        drawBox(Rect { 0.5f, 0.5f, w - 0.5f, h - 0.5f }, Paint::stroke(borderColor, borderWidth));
}

void UIComponent::paintCached(Canvas& canvas, float deviceScale)
{
    if (!cachedRendering) {
        paint(canvas);
        return;
    }
    const Matrix total = canvas.getTotalMatrix();
    // Only the fractional part of the translation is kept, for example 0.3 from 12.3. It is baked
    // into the cache and subtracted when drawing, so the sub-pixel placement matches direct
    // painting.
    const auto fx = static_cast<float>(total.x0 - std::floor(total.x0));
    const auto fy = static_cast<float>(total.y0 - std::floor(total.y0));
    if (deviceScale != cacheScale || fx != cacheOffsetX || fy != cacheOffsetY)
        cacheStale = true;

    const float k = deviceScale;
    // Example with width 10.2, scale 2 and outset 3: p = 6, innerWidth = ceil(20.4) + 12 = 33, and
    // W = 34. The extra pixel leaves room for the fractional offset.
    const int p = static_cast<int>(std::ceil(static_cast<float>(getPaintOutset()) * k));
    const int innerWidth = static_cast<int>(std::ceil(size.width * k)) + 2 * p;
    const int innerHeight = static_cast<int>(std::ceil(size.height * k)) + 2 * p;
    const int W = innerWidth + 1;
    const int H = innerHeight + 1;
    if (!cacheImage.isNull() && (cacheImage.width() != W || cacheImage.height() != H)) {
        cacheImage = Image();
        cacheStale = true;
    }
    if (cacheImage.isNull() && innerWidth >= 0 && innerHeight >= 0) {
        cacheImage = Image(W, H);
        cacheStale = true;
    }
    if (cacheImage.isNull()) {
        // The flag is static, so the warning is logged once across all components.
        static bool reported = false;
        if (!std::exchange(reported, true))
            logWarningLine(L"A cache surface of ", W, L" x ", H, L" pixels cannot be allocated; painting directly");
        paint(canvas);
        return;
    }

    if (cacheStale) {
        {
            Canvas cacheCanvas(cacheImage);
            cacheCanvas.drawColor(0);
            cacheCanvas.scale(k, k);
            cacheCanvas.translate((static_cast<float>(p) + fx) / k, (static_cast<float>(p) + fy) / k);
            paint(cacheCanvas);
        }
        cacheStale = false;
        cacheScale = k;
        cacheOffsetX = fx;
        cacheOffsetY = fy;
    }
    // The cache holds device pixels, so the scale is undone before drawing it.
    canvas.scale(1 / k, 1 / k);
    canvas.drawImage(cacheImage, static_cast<float>(-p) - fx, static_cast<float>(-p) - fy);
}

int UIComponent::getPaintOutset() const
{
    return static_cast<int>(std::ceil(shadowSize)) + paintOutset;
}

void UIComponent::invalidateWindowRect(bool force)
{
    // force skips the visibility test. The rect is grown by the paint outset so shadows repaint
    // too.
    if (!force && !isVisibleInTree())
        return;
    const ptr<UI> owner = getUI();
    if (!owner)
        return;
    owner->invalidateRect(getWindowRect().outsetBy(static_cast<float>(getPaintOutset())));
}

void UIComponent::repaint()
{
    cacheStale = true;
    invalidateWindowRect(false);
}

void UIComponent::setBackgroundColor(Color color)
{
    styleBindings.erase(&backgroundColor);
    applyBoundColor(&backgroundColor, color);
}

void UIComponent::setBorderColor(Color color)
{
    styleBindings.erase(&borderColor);
    applyBoundColor(&borderColor, color);
}

void UIComponent::applyBoundColor(Color* field, Color color)
{
    if (*field == color)
        return;
    *field = color;
    invalidate(field);
    repaint();
}

void UIComponent::setBorderWidth(float width)
{
    styleBindings.erase(&borderWidth);
    if (width == borderWidth)
        return;
    borderWidth = width;
    invalidate(&borderWidth);
    repaint();
}

void UIComponent::setShadowSize(float shadow)
{
    styleBindings.erase(&shadowSize);
    if (shadow == shadowSize)
        return;
    // The outset grows or shrinks with the shadow: repaint the larger of the two areas.
    invalidateWindowRect(false);
    shadowSize = shadow;
    markBoundsDirty();
    invalidate(&shadowSize);
    repaint();
}

void UIComponent::setCornerRadius(float radius)
{
    // There is no equality check; each corner's address is invalidated as its own key.
    cornerRadii.radii.fill(radius);
    for (float& corner : cornerRadii.radii)
        invalidate(&corner);
    cacheStale = true;
    invalidateWindowRect(false);
}

void UIComponent::setCachedRendering(bool cached)
{
    // The cache is marked stale when caching was off, since its last contents may be out of date.
    if (!cachedRendering)
        cacheStale = true;
    cachedRendering = cached;
}

void UIComponent::setLayerPaint(const Paint& paint)
{
    layerPaint = paint;
    hasLayerPaint = true;
    invalidateWindowRect(false);
}

void UIComponent::clearLayerPaint()
{
    hasLayerPaint = false;
    layerPaint = Paint();
    invalidateWindowRect(false);
}

void UIComponent::setPaintOutset(int outset)
{
    // Invalidating before and after covers both the old and the new outset area.
    invalidateWindowRect(false);
    paintOutset = outset;
    markBoundsDirty();
    cacheStale = true;
    invalidateWindowRect(false);
}

} // namespace vld
