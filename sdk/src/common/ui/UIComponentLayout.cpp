// The property protocol, measuring and layout of UIComponent.

#include "common/ui/UI.h"
#include "common/ui/UIComponent.h"

#include <algorithm>
#include <cmath>

namespace vld {
namespace {

// Coordinate and size changes of 0.01 or less count as equal, so the setters below skip
// invalidation for float noise.
constexpr float threshold = 0.01f;

// Example: differs(10.0f, 10.005f) is false, while differs(10.0f, 10.02f) is true.
bool differs(float a, float b)
{
    return std::fabs(a - b) > threshold;
}
bool differs(Size a, Size b)
{
    return differs(a.width, b.width) || differs(a.height, b.height);
}
bool differs(Point a, Point b)
{
    return differs(a.x, b.x) || differs(a.y, b.y);
}
bool differs(const Insets& a, const Insets& b)
{
    return differs(a.top, b.top) || differs(a.right, b.right) || differs(a.bottom, b.bottom) || differs(a.left, b.left);
}

// Halves away from zero.
float roundCoordinate(float value)
{
    // Example: 2.5 becomes 3 and -2.5 becomes -3.
    return std::round(value);
}

// A non-negative fixed value wins outright. Otherwise the available value is clamped to the
// maximum and then raised to the floor, so the floor beats the maximum. clipContent grows to the
// content before the clamp, and fitContent after it. Example with available 0, padding 4+4, max
// 100 and content 150: fitContent gives 0, then 8, then 150, while clipContent without fill gives
// 150, then 100, then 100.
float measureAxis(float available, float fixed, float nearPadding, float farPadding, float minimum, float maximum,
    float content, bool fill, ContentSizeMode mode)
{
    if (fixed >= 0)
        return fixed;
    const float floor = std::max(nearPadding + farPadding, minimum);
    float v = available;
    if (mode == ContentSizeMode::clipContent && !fill)
        v = std::max(v, content);
    v = std::min(v, maximum);
    v = std::max(v, floor);
    if (mode == ContentSizeMode::fitContent)
        v = std::max(v, content);
    return v;
}

} // namespace

// Invalidation and change handlers.

void UIComponent::invalidate(PropertyKey key)
{
    // Keys pile up until update() drains them. With no UI attached, the key just stays pending.
    pendingChanges.insert(key);
    if (const ptr<UI> owner = getUI())
        owner->requestUpdate(sharedFromRaw(this));
}

void UIComponent::invalidateParentLayout()
{
    // A component without a live parent has nobody to relayout, so nothing happens.
    if (const ptr<UIComponent> owner = parent.lock())
        owner->invalidate(propertyKeys::layout);
}

// Keys are sorted and deduplicated, so {b, a, a} and {a, b} share one slot. A matching
// registration in either list is returned instead of adding a duplicate.
EventSlot<UIComponent&>& UIComponent::onChange(std::vector<PropertyKey> keys)
{
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (std::vector<ChangeRegistration>* list : { &changeHandlers, &pendingChangeHandlers })
        for (ChangeRegistration& registration : *list)
            if (registration.keys == keys)
                return *registration.slot;
    // While propertiesChanged is dispatching, new registrations go to the pending list so
    // changeHandlers is never resized under the loop. The slot lives behind a unique_ptr, so the
    // returned reference survives later moves of the registration.
    std::vector<ChangeRegistration>& target = changeDispatchDepth > 0 ? pendingChangeHandlers : changeHandlers;
    target.push_back({ std::move(keys), std::make_unique<Event<UIComponent&>>() });
    return *target.back().slot;
}

void UIComponent::propertiesChanged(const ChangeSet& changes)
{
    // The depth counts nested dispatches. Only the outermost guard, when the depth falls back to
    // zero, moves pending registrations into changeHandlers, and the destructor does this even if
    // a handler throws.
    ++changeDispatchDepth;
    struct DispatchGuard {
        UIComponent& component;
        ~DispatchGuard()
        {
            if (--component.changeDispatchDepth == 0) {
                for (ChangeRegistration& registration : component.pendingChangeHandlers)
                    component.changeHandlers.push_back(std::move(registration));
                component.pendingChangeHandlers.clear();
            }
        }
    } guard { *this };
    // Indices: handlers may register more (they wait in pendingChangeHandlers).
    for (std::size_t i = 0; i < changeHandlers.size(); ++i) {
        const ChangeRegistration& registration = changeHandlers[i];
        // A handler fires at most once per dispatch, when any one of its keys is in the change
        // set.
        const bool matches = std::any_of(registration.keys.begin(), registration.keys.end(),
            [&changes](PropertyKey key) { return changes.contains(key); });
        if (matches)
            registration.slot->emit(*this);
    }
    // Any text style change marks both the text paint and the font for rebuilding.
    if (changes.contains(styleKey<styles::TextWeight>()) || changes.contains(styleKey<styles::TextUnderline>())
        || changes.contains(styleKey<styles::TextColor>()) || changes.contains(styleKey<styles::TextSize>())
        || changes.contains(styleKey<styles::TextItalic>()) || changes.contains(styleKey<styles::TextTypeFace>())) {
        textPaintStale = true;
        fontStale = true;
    }
    // A new style set reaches the children before onStylesChanged listeners run.
    if (changes.contains(stylesKey())) {
        pushStylesToChildren();
        onStylesChanged.emit(*this);
    }
}

void UIComponent::update()
{
    if (!pendingChanges.hasChanges())
        return;
    // Taking the set and leaving an empty one means invalidations raised by handlers or by the
    // layout below collect for the next update instead of being lost.
    const ChangeSet changes = std::exchange(pendingChanges, ChangeSet());
    propertiesChanged(changes);
    // Only a layout change triggers the geometry pass.
    if (!changes.contains(propertyKeys::layout))
        return;
    // The order matters: reapply constraints to the current size, place the children (which may
    // change contentSize), then measure again. Fill axes keep the size the parent assigned.
    resize(size);
    layout();
    const Size measured = measure(Size {});
    resize(Size { alignmentX == Alignment::fill ? size.width : measured.width,
        alignmentY == Alignment::fill ? size.height : measured.height });
    // A root component places itself at its own top and left margins.
    if (parent.expired())
        setPosition(Point { margins.left, margins.top });
}

// Measuring and layout.

Size UIComponent::measure(Size available)
{
    // Each axis is measured on its own, and fill only decides whether clipContent grows to the
    // content.
    return { measureAxis(available.width, fixedSize.width, padding.left, padding.right, minSize.width, maxSize.width,
                 contentSize.width, alignmentX == Alignment::fill, contentSizeMode),
        measureAxis(available.height, fixedSize.height, padding.top, padding.bottom, minSize.height, maxSize.height,
            contentSize.height, alignmentY == Alignment::fill, contentSizeMode) };
}

void UIComponent::layout()
{
    // The first pass gathers the largest child size plus margins. It counts only on axes where
    // this component is unfixed, fits its content and does not fill; other axes leave the extent
    // at zero.
    Size extent;
    for (const ptr<UIComponent>& child : children) {
        if (!child->isNotCollapsed())
            continue;
        const Size m = child->measure(Size {});
        if (fixedSize.width < 0 && contentSizeMode == ContentSizeMode::fitContent && alignmentX != Alignment::fill)
            extent.width = std::max(extent.width, m.width + child->margins.left + child->margins.right);
        if (fixedSize.height < 0 && contentSizeMode == ContentSizeMode::fitContent && alignmentY != Alignment::fill)
            extent.height = std::max(extent.height, m.height + child->margins.top + child->margins.bottom);
    }
    // The area's near edges sit at the near padding. Its third and fourth values are used as the
    // right and bottom edges: the larger of the own size and the children's extent plus padding,
    // minus the far padding. Example: width 100, padding 10/10, extent 150 gives max(100, 170) -
    // 10 = 160.
    const Size own = measure(Size {});
    const float areaWidth
        = std::max(alignmentX == Alignment::fill ? size.width : own.width, extent.width + padding.left + padding.right)
        - padding.right;
    const float areaHeight = std::max(alignmentY == Alignment::fill ? size.height : own.height,
                                 extent.height + padding.top + padding.bottom)
        - padding.bottom;
    const Rect area { padding.left, padding.top, areaWidth, areaHeight };

    Size content;
    bool anyChild = false;
    // A copy of children is iterated, so the loop is not disturbed if the list changes while
    // placement fires resize and move notifications.
    for (const ptr<UIComponent>& child : std::vector<ptr<UIComponent>>(children)) {
        if (!child->isNotCollapsed())
            continue;
        placeChild(*child, area);
        const Size m = child->measure(Size {});
        const Insets& cm = child->margins;
        // Example with padding 10 on each side, margins 5/5 and width 50: keepChildrenInside gives
        // 60, otherwise 10+5+50+5+10 = 80.
        const float width
            = keepChildrenInside ? m.width + padding.left : padding.left + cm.left + m.width + cm.right + padding.right;
        const float height = keepChildrenInside ? m.height + padding.top
                                                : padding.top + cm.top + m.height + cm.bottom + padding.bottom;
        // The content size is the maximum over visible children. With none visible it stays the
        // default Size.
        content = anyChild ? Size { std::max(content.width, width), std::max(content.height, height) }
                           : Size { width, height };
        anyChild = true;
    }
    // This may resize this component and relayout its parent.
    setContentSize(content);
}

void UIComponent::placeChild(UIComponent& child, const Rect& area)
{
    const Size m = child.measure(Size {});
    // Fill axes start from the child's current size, other axes from its measured size.
    float w = child.alignmentX == Alignment::fill ? child.size.width : m.width;
    float h = child.alignmentY == Alignment::fill ? child.size.height : m.height;
    const Insets& cm = child.margins;

    // The function returns the near coordinate. Fill overwrites the extent to span the area minus
    // margins. Example for center with area 0..100, no margins and extent 30: 0 + 70/2 = 35, minus
    // the center offset.
    auto placeAxis = [](Alignment alignment, float nearEdge, float farEdge, float nearMargin, float farMargin,
                         float& extent, float centerOffset) {
        switch (alignment) {
        case Alignment::start:
            return nearEdge + nearMargin;
        case Alignment::center:
            return nearEdge + nearMargin + (farEdge - nearEdge - nearMargin - farMargin - extent) / 2 - centerOffset;
        case Alignment::end:
            return farEdge - farMargin - extent;
        case Alignment::fill:
            extent = farEdge - nearEdge - nearMargin - farMargin;
            return nearEdge + nearMargin;
        }
        // Reached only for an alignment value the switch does not list.
        return nearEdge + nearMargin;
    };
    float x = placeAxis(child.alignmentX, area.left, area.right, cm.left, cm.right, w, child.centerOffset.x);
    float y = placeAxis(child.alignmentY, area.top, area.bottom, cm.top, cm.bottom, h, child.centerOffset.y);

    // Rounding applies to both axes with RoundingMode::both, or only to centered axes with
    // centeredAxis; any other mode keeps fractions.
    const bool roundX = child.roundingMode == RoundingMode::both
        || (child.roundingMode == RoundingMode::centeredAxis && child.alignmentX == Alignment::center);
    const bool roundY = child.roundingMode == RoundingMode::both
        || (child.roundingMode == RoundingMode::centeredAxis && child.alignmentY == Alignment::center);
    if (roundX)
        x = roundCoordinate(x);
    if (roundY)
        y = roundCoordinate(y);

    // The child is first pulled back from the far edge and then clamped to the near edge, so the
    // near edge wins when the child is larger. Example: area 10..110 and w 120 give x = -10, then
    // 10.
    if (keepChildrenInside) {
        if (x + w > area.right)
            x = area.right - w;
        x = std::max(x, area.left);
        if (y + h > area.bottom)
            y = area.bottom - h;
        y = std::max(y, area.top);
    }
    child.setPosition(Point { x, y });
    child.resize(Size { w, h });
}

// The measured size, not the argument itself, becomes the new size. Invalidating the window rect
// before and after the change repaints both the old and the new area.
void UIComponent::resize(Size available)
{
    const Size measured = measure(available);
    if (!differs(measured, size))
        return;
    invalidateWindowRect(false);
    size = measured;
    invalidateWindowRect(false);
    invalidate(propertyKeys::bounds);
    invalidate(propertyKeys::size);
    invalidate(propertyKeys::layout);
    markBoundsDirty();
    invalidateParentLayout();
    // Filling children take their size from this one, so they must lay out again.
    for (const ptr<UIComponent>& child : children)
        if (child->alignmentX == Alignment::fill || child->alignmentY == Alignment::fill)
            child->invalidate(propertyKeys::layout);
    onResized.emit(*this);
    if (const ptr<UI> owner = getUI())
        owner->markHoverDirty();
}

Size UIComponent::getPreferredSize(bool ignoreFill)
{
    const Size measured = measure(Size {});
    if (ignoreFill)
        return measured;
    // Fill axes report the assigned size rather than the measured one.
    return { alignmentX == Alignment::fill ? size.width : measured.width,
        alignmentY == Alignment::fill ? size.height : measured.height };
}

void UIComponent::setContentSize(Size newSize)
{
    if (!differs(newSize, contentSize))
        return;
    // The parent is told first, then this component re-measures with the new content.
    contentSize = newSize;
    invalidateParentLayout();
    resize(size);
}

void UIComponent::setPosition(Point newPosition)
{
    if (!differs(newPosition, position))
        return;
    // The old and the new area are both invalidated, and descendants are told they moved.
    invalidateWindowRect(false);
    position = newPosition;
    invalidateWindowRect(false);
    invalidate(propertyKeys::bounds);
    markBoundsDirty();
    invalidateParentLayout();
    fireMovedInSubtree();
    if (const ptr<UI> owner = getUI())
        owner->markHoverDirty();
}

// Geometry setters.

void UIComponent::setFixedSize(Size newSize)
{
    // A negative component means not fixed, because measureAxis only honours values of zero or
    // more.
    if (!differs(newSize, fixedSize))
        return;
    fixedSize = newSize;
    resize(size);
    invalidate(propertyKeys::layout);
    invalidateParentLayout();
}

void UIComponent::setMinSize(Size newSize)
{
    if (!differs(newSize, minSize))
        return;
    minSize = newSize;
    invalidateParentLayout();
    resize(size);
}

void UIComponent::setMaxSize(Size newSize)
{
    if (!differs(newSize, maxSize))
        return;
    maxSize = newSize;
    // The field's address doubles as its property key.
    invalidate(&maxSize);
    invalidateParentLayout();
    resize(size);
}

// Padding has no immediate resize; the next update's layout pass applies it.
void UIComponent::setPadding(const Insets& newPadding)
{
    if (!differs(newPadding, padding))
        return;
    padding = newPadding;
    invalidate(propertyKeys::layout);
    invalidateParentLayout();
}

void UIComponent::setPaddingTop(float value)
{
    // Each side setter keeps the other three sides as they are.
    setPadding(Insets { value, padding.right, padding.bottom, padding.left });
}
void UIComponent::setPaddingRight(float value)
{
    setPadding(Insets { padding.top, value, padding.bottom, padding.left });
}
void UIComponent::setPaddingBottom(float value)
{
    setPadding(Insets { padding.top, padding.right, value, padding.left });
}
void UIComponent::setPaddingLeft(float value)
{
    setPadding(Insets { padding.top, padding.right, padding.bottom, value });
}

void UIComponent::anchorMargins(bool left, bool right, bool top, bool bottom)
{
    // Anchors only accumulate and are never cleared here. Indices 0 to 3 are left, right, top and
    // bottom.
    marginAnchors[0] = marginAnchors[0] || left;
    marginAnchors[1] = marginAnchors[1] || right;
    marginAnchors[2] = marginAnchors[2] || top;
    marginAnchors[3] = marginAnchors[3] || bottom;
    // Both anchors give fill, only the far anchor gives end, and anything else gives start.
    // Example: setMarginRight followed by setMarginLeft ends in horizontal fill.
    auto derive = [](bool nearAnchor, bool farAnchor) {
        if (nearAnchor && farAnchor)
            return Alignment::fill;
        return farAnchor ? Alignment::end : Alignment::start;
    };
    bool changed = false;
    // An alignment set through setHorizontalAlignment or setVerticalAlignment is never overridden
    // by anchors.
    if (!alignmentXExplicit) {
        const Alignment derived = derive(marginAnchors[0], marginAnchors[1]);
        changed = changed || derived != alignmentX;
        alignmentX = derived;
    }
    if (!alignmentYExplicit) {
        const Alignment derived = derive(marginAnchors[2], marginAnchors[3]);
        changed = changed || derived != alignmentY;
        alignmentY = derived;
    }
    if (changed)
        invalidateParentLayout();
}

void UIComponent::storeMargins(const Insets& newMargins)
{
    if (!differs(newMargins, margins))
        return;
    margins = newMargins;
    // A root lays itself out, because update() positions it from its own margins; a child asks its
    // parent instead.
    if (parent.expired())
        invalidate(propertyKeys::layout);
    else
        invalidateParentLayout();
}

void UIComponent::setMargin(float top, float right, float bottom, float left)
{
    // Anchoring all four sides makes both non-explicit axes fill.
    anchorMargins(true, true, true, true);
    storeMargins(Insets { top, right, bottom, left });
}

void UIComponent::setMarginTop(float value)
{
    anchorMargins(false, false, true, false);
    storeMargins(Insets { value, margins.right, margins.bottom, margins.left });
}

void UIComponent::setMarginRight(float value)
{
    anchorMargins(false, true, false, false);
    storeMargins(Insets { margins.top, value, margins.bottom, margins.left });
}

void UIComponent::setMarginBottom(float value)
{
    anchorMargins(false, false, false, true);
    storeMargins(Insets { margins.top, margins.right, value, margins.left });
}

void UIComponent::setMarginLeft(float value)
{
    anchorMargins(true, false, false, false);
    storeMargins(Insets { margins.top, margins.right, margins.bottom, value });
}

void UIComponent::setMarginLeftRight(float left, float right)
{
    // Two calls anchor both horizontal sides, giving horizontal fill unless alignment is explicit.
    setMarginLeft(left);
    setMarginRight(right);
}

void UIComponent::setMarginTopBottom(float top, float bottom)
{
    setMarginTop(top);
    setMarginBottom(bottom);
}

void UIComponent::setMarginLeftTop(float left, float top)
{
    setMarginLeft(left);
    setMarginTop(top);
}

void UIComponent::setMarginRightTop(float right, float top)
{
    setMarginRight(right);
    setMarginTop(top);
}

void UIComponent::setHorizontalAlignment(Alignment alignment)
{
    // There is no equality check: this always invalidates, and it blocks later margin-derived
    // alignment on this axis.
    alignmentXExplicit = true;
    alignmentX = alignment;
    invalidate(&alignmentX);
    invalidateParentLayout();
}

void UIComponent::setVerticalAlignment(Alignment alignment)
{
    alignmentYExplicit = true;
    alignmentY = alignment;
    invalidate(&alignmentY);
    invalidateParentLayout();
}

void UIComponent::setKeepChildrenInside(bool value)
{
    if (value == keepChildrenInside)
        return;
    keepChildrenInside = value;
    // Only this component's own layout is invalidated, since the flag affects how it places its
    // children.
    invalidate(propertyKeys::layout);
}

void UIComponent::setCenterOffset(Point offset)
{
    if (!differs(offset, centerOffset))
        return;
    centerOffset = offset;
    // The offset only matters for centered axes, and the parent applies it when placing this
    // component.
    invalidateParentLayout();
}

void UIComponent::setRoundingMode(RoundingMode mode)
{
    // The binding entry is dropped even when the value is unchanged.
    styleBindings.erase(&roundingMode);
    if (mode == roundingMode)
        return;
    roundingMode = mode;
    invalidate(&roundingMode);
    invalidateParentLayout();
}

} // namespace vld
