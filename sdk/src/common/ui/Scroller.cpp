/*
 * Scrolls one content child along an axis by writing its leading margin. Every request only
 * records pending state and invalidates scrollKey; this covers direct calls, the wheel and
 * bubbling request events, which record a rectangle, edge point, component or target. afterLayout
 * then resolves them in a fixed order (content size, rectangle, edge point, component) into
 * targetOffset. It either writes that offset at once or starts an animation. animate interpolates
 * linearly from startOffset over scrollDuration, and when no animation runs it re-clamps the
 * offset after size changes.
 */
#include "common/ui/Scroller.h"

#include "common/ui/AnimationClock.h"
#include "common/ui/PropertyKey.h"
#include "common/ui/ScrollRequests.h"

#include <algorithm>
#include <cmath>

namespace vld {
namespace {

// The address of this array, not its text, is the scroll key.
const char scrollName[] = "scroll";

// Scrolling near an edge (a drag held there) starts inside this share of the length, at most maxEdgeZone.
constexpr float edgeZoneShare = 0.125f;
constexpr float maxEdgeZone = 60.0f;

float nearEdge(const Rect& rect, Orientation orientation)
{
    return orientation == Orientation::vertical ? rect.top : rect.left;
}

float farEdge(const Rect& rect, Orientation orientation)
{
    return orientation == Orientation::vertical ? rect.bottom : rect.right;
}

} // namespace

PropertyKey Scroller::scrollKey()
{
    return scrollName;
}

Scroller::Scroller(Orientation orientation)
    : orientation(orientation)
    , content(makePtr<UIComponent>())
{
    content->setHitTestable(false);
    setContentSizeMode(ContentSizeMode::clipContent);
    // The wheel slot is the scroller's own: it stays on the mouse path
    // whatever a dragged payload's filter says.
    setDragFiltered(false);
    addChild(content);
    // A content resize or relayout marks the content as changed, so afterLayout recomputes the
    // range and the fitted size.
    content->onResized.then(this, &Scroller::contentChangedHandler);
    content->onChange(propertyKeys::layout).then(this, &Scroller::contentChangedHandler);
    mouseEventSlot(MouseEventType::wheel, EventPhase::targetAndBubbling).then(this, &Scroller::onMouseWheel);
    // A resize calls animate, which re-clamps the offset to the new range when no animation runs.
    onResized.then(this, &Scroller::animate);
    eventSlot<RequestEnsureVisibleEvent>().then(this, &Scroller::onEnsureVisible);
    eventSlot<RequestScrollEvent>().then(this, &Scroller::onRequestScroll);
    eventSlot<RequestEdgeScrollEvent>().then(this, &Scroller::onEdgeScroll);
}

Scroller::~Scroller() = default;

float Scroller::ownLength() const
{
    return orientation == Orientation::vertical ? getSize().height : getSize().width;
}

float Scroller::contentLength() const
{
    return orientation == Orientation::vertical ? content->getSize().height : content->getSize().width;
}

float Scroller::leadingMargin() const
{
    return orientation == Orientation::vertical ? content->getMargins().top : content->getMargins().left;
}

void Scroller::contentChangedHandler()
{
    contentChanged = true;
    invalidate(scrollKey());
}

void Scroller::scrollTo(float position)
{
    // A zero-size rectangle at the position lets revealRect bring that single coordinate into
    // view.
    const Rect point
        = orientation == Orientation::vertical ? Rect { 0, position, 0, position } : Rect { position, 0, position, 0 };
    pendingRect = std::pair { point, true };
    invalidate(scrollKey());
}

void Scroller::ensureRectVisible(const Rect& rect, bool animate)
{
    pendingRect = std::pair { rect, animate };
    invalidate(scrollKey());
}

void Scroller::ensureVisible(const ptr<UIComponent>& component, bool animate, float margin)
{
    pendingComponent = ComponentRequest { component, animate, margin };
    invalidate(scrollKey());
}

void Scroller::setScrollOffset(float offset, bool animate)
{
    targetOffset = offset;
    applyPending = true;
    animatePending = animate && scrollDuration > 0;
    invalidate(scrollKey());
}

void Scroller::setFitContentWidth(bool value)
{
    if (fitContentWidth != value) {
        fitContentWidth = value;
        invalidate(&fitContentWidth);
    }
}

void Scroller::setFitContentHeight(bool value)
{
    if (fitContentHeight != value) {
        fitContentHeight = value;
        invalidate(&fitContentHeight);
    }
}

void Scroller::moveTarget(float delta, bool animate)
{
    targetOffset += delta;
    applyPending = true;
    animatePending = animate && scrollDuration > 0;
    invalidate(scrollKey());
}

void Scroller::onMouseWheel(MouseEvent& event)
{
    if (!wheelEnabled)
        return;
    // The vertical wheel drives a horizontal scroller too.
    moveTarget(wheelStep * event.delta.y, false);
    event.setHandled();
}

void Scroller::onEnsureVisible(RequestEnsureVisibleEvent& event)
{
    if (event.boundary && isAncestorOf(event.boundary.get(), false))
        return;
    pendingComponent = ComponentRequest { event.component, event.animate, event.margin };
    invalidate(scrollKey());
    event.setHandled();
}

void Scroller::onRequestScroll(RequestScrollEvent& event)
{
    // Request scrolls animate, unlike the wheel: an amount of 2 moves the target by 100.
    moveTarget(wheelStep * event.amount, true);
    event.setHandled();
}

void Scroller::onEdgeScroll(RequestEdgeScrollEvent& event)
{
    pendingEdgePoint = event.point;
    invalidate(scrollKey());
    event.setHandled();
}

void Scroller::propertiesChanged(const ChangeSet& changes)
{
    UIComponent::propertiesChanged(changes);
    // A bounds change asks for a frame so that animate re-clamps the offset.
    if (changes.contains(propertyKeys::bounds))
        requestAnimationFrame();
    if (changes.contains(&orientation))
        invalidate(propertyKeys::layout);
    // Dropping the minimum size and marking the content as changed lets afterLayout set a fresh
    // fitted minimum.
    if (changes.contains(&fitContentWidth) || changes.contains(&fitContentHeight)) {
        setMinSize(Size {});
        contentChanged = true;
    }
}

void Scroller::revealRect(const Rect& rect, bool animate)
{
    const float nearValue = nearEdge(rect, orientation);
    const float farValue = farEdge(rect, orientation);
    const float length = ownLength();
    // bringIn moves the target just enough to put the edge inside 0..length. With length 300 and
    // target -100, a far edge at 150 lands at 50 and stays put. A near edge at 50 lands at -50, so
    // the target becomes -50.
    auto bringIn = [&](float edge) {
        float target = targetOffset;
        if (target + edge < 0)
            target = -edge;
        else if (target + edge > length)
            target = length - edge;
        else
            return;
        targetOffset = target;
        applyPending = true;
        animatePending = animate && scrollDuration > 0;
        invalidate(scrollKey());
    };
    // The trailing edge first, so that the leading edge wins for a rectangle longer than the view.
    bringIn(farValue);
    bringIn(nearValue);
}

void Scroller::edgeScroll(Point windowPoint)
{
    const Point local = windowToLocal(windowPoint);
    const float value = orientation == Orientation::vertical ? local.y : local.x;
    const float length = ownLength();
    // The zone is an eighth of the length, capped at 60: a 400 view gives 50 and an 800 view gives
    // 60. Inside the leading zone the target moves half a wheel step towards the leading edge, and
    // inside the trailing zone it moves the other way.
    const float zone = std::clamp(edgeZoneShare * length, 0.0f, maxEdgeZone);
    if (value < zone)
        moveTarget(0.5f * wheelStep, true);
    else if (value > length - zone)
        moveTarget(-0.5f * wheelStep, true);
}

bool Scroller::writeOffset(float value)
{
    // The offset is clamped to [minimumOffset, 0]. When the content is shorter than the view,
    // minimumOffset is positive and the result is 0.
    const float clamped = std::min(std::max(minimumOffset, value), 0.0f);
    const float scale = getUIScale();
    // The offset is rounded to whole device pixels: a scale of 2 turns -10.3 into floor(-20.1) / 2
    // = -10.5.
    const float rounded = std::floor(clamped * scale + 0.5f) / scale;
    if (orientation == Orientation::vertical)
        content->setMarginTop(rounded);
    else
        content->setMarginLeft(rounded);
    if (rounded != appliedOffset) {
        appliedOffset = rounded;
        scrolled.emit(clamped);
    }
    return value >= minimumOffset && std::max(value, minimumOffset) <= 0;
}

void Scroller::afterLayout()
{
    // Fitting sets the minimum width or height to the content's preferred size, capped by the
    // maximum size.
    if (contentChanged) {
        const Size preferred = content->getPreferredSize(true);
        if (fitContentWidth)
            setMinWidth(std::min(getMaxSize().width, preferred.width));
        if (fitContentHeight)
            setMinHeight(std::min(getMaxSize().height, preferred.height));
        // A content change always reapplies the target, which re-clamps it to the new range.
        applyPending = true;
        contentChanged = false;
    }
    // Each pending request is reset before it runs. Requests resolved later in this pass start
    // from the target that the earlier ones left.
    if (pendingRect) {
        const auto [rect, animate] = *pendingRect;
        pendingRect.reset();
        revealRect(rect, animate);
    }
    if (pendingEdgePoint) {
        const Point point = *pendingEdgePoint;
        pendingEdgePoint.reset();
        edgeScroll(point);
    }
    if (pendingComponent) {
        const ComponentRequest request = *pendingComponent;
        pendingComponent.reset();
        if (const ptr<UIComponent> component = request.component.lock()) {
            const Rect own = component->getWindowRect();
            // The component's window rectangle is turned into content coordinates by subtracting
            // the content's window origin. It is then widened by the margin on every side.
            const Rect base = content->getWindowRect();
            const float m = request.margin;
            revealRect(Rect { own.left - base.left - m, own.top - base.top - m, own.right - base.left + m,
                           own.bottom - base.top + m },
                request.animate);
        }
    }
    if (applyPending) {
        // startOffset is the offset currently written. minimumOffset is the scroller's length
        // minus the content's, for example 300 - 800 = -500.
        startOffset = leadingMargin();
        minimumOffset = ownLength() - contentLength();
        if (animatePending) {
            startTime = animationMilliseconds();
            animating = true;
            requestAnimationFrame();
        } else {
            animating = false;
            // A jump writes the clamped target, then sets both target and start to what was
            // written.
            writeOffset(targetOffset);
            targetOffset = startOffset = leadingMargin();
        }
        applyPending = false;
        animatePending = false;
    }
}

void Scroller::animate()
{
    UIComponent::animate();
    if (!animating) {
        // A resize or a bounds change: keep the offset inside the new range.
        minimumOffset = ownLength() - contentLength();
        writeOffset(targetOffset);
        targetOffset = leadingMargin();
        return;
    }
    // The millisecond difference is read as a signed value before it becomes a float.
    const auto elapsed = static_cast<float>(static_cast<std::int64_t>(animationMilliseconds() - startTime));
    // With the default 0.0375 seconds, 20 ms elapsed gives a t of about 0.53. A duration of 0 or
    // less finishes at once.
    const float t = scrollDuration > 0 ? elapsed * 0.001f / scrollDuration : 1.0f;
    if (t >= 1) {
        animating = false;
        writeOffset(targetOffset);
        targetOffset = leadingMargin();
        return;
    }
    const float value = startOffset + (targetOffset - startOffset) * t;
    // An interpolated value outside the range means the clamped edge has been reached, so the
    // animation stops there.
    if (!writeOffset(value)) {
        animating = false;
        targetOffset = leadingMargin();
        return;
    }
    requestAnimationFrame();
}

} // namespace vld
