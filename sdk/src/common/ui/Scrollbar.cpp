/*
 * Draws a scroll bar whose thumb mirrors a Scroller's visible share and offset, and lets the user
 * drag it. The bar listens to its own resizes and to the drag handler's events. Through
 * setScroller it also listens to the content's moves and resizes, and it funnels all of these into
 * updateThumb. Dragging records the scroller's target offset at press and maps later pointer
 * travel back to offsets.
 */
#include "common/ui/Scrollbar.h"

#include "common/ui/PropertyKey.h"
#include "common/ui/Scroller.h"
#include "common/ui/StyleKeys.h"

namespace vld {

Scrollbar::Scrollbar()
    : thumb(makePtr<UIComponent>())
    , thumbBody(makePtr<UIComponent>())
{
    setContentSizeMode(ContentSizeMode::clipContent);
    thumbBody->setHitTestable(false);
    thumbBody->setHorizontalAlignment(Alignment::fill);
    thumbBody->setVerticalAlignment(Alignment::fill);
    thumb->addChild(thumbBody);
    addChild(thumb);
    dragHandler.attach(thumb);
    dragHandler.onDrag.then(this, &Scrollbar::drag);
    dragHandler.onPress.then(this, &Scrollbar::startDrag);
    dragHandler.onHoverEnter.then(this, &Scrollbar::updateThumb);
    dragHandler.onHoverLeave.then(this, &Scrollbar::updateThumb);
    dragHandler.onRelease.then(this, &Scrollbar::updateThumb);
    onResized.then(this, &Scrollbar::updateThumb);
    updateThumb();
}

Scrollbar::~Scrollbar()
{
    dragHandler.detach();
}

void Scrollbar::setScroller(const ptr<Scroller>& newScroller)
{
    // Dropping the token disconnects every listener on the previous scroller.
    scrollerToken = makePtr<int>();
    scroller = newScroller;
    if (newScroller) {
        const ptr<UIComponent>& content = newScroller->getContent();
        // Content moves, content resizes and the scroller's own resize all change the thumb's
        // share or position.
        content->onMoved.then(scrollerToken, this, &Scrollbar::updateThumb);
        content->onResized.then(scrollerToken, this, &Scrollbar::updateThumb);
        newScroller->onResized.then(scrollerToken, this, &Scrollbar::updateThumb);
    }
    updateThumb();
}

void Scrollbar::setHideThumbWhenNotNeeded(bool value)
{
    setProperty(hideThumbWhenNotNeeded, value);
}

void Scrollbar::propertiesChanged(const ChangeSet& changes)
{
    UIComponent::propertiesChanged(changes);
    if (stylesChanged(changes) || changes.contains(&hideThumbWhenNotNeeded))
        updateThumb();
    if (changes.contains(&thumbCornerRadius))
        thumbBody->setCornerRadius(thumbCornerRadius);
    // The bar is given thickness across its axis and -1 along it; the thumb body is inset 1 across
    // the axis and 3 along it.
    if (changes.contains(&orientation)) {
        if (orientation == Orientation::vertical) {
            setFixedSize(thickness, -1);
            thumbBody->setMargin(1, 3, 1, 3);
        } else {
            setFixedSize(-1, thickness);
            thumbBody->setMargin(3, 1, 3, 1);
        }
        updateThumb();
    }
}

void Scrollbar::updateThumb()
{
    const ptr<Scroller> bound = scroller.lock();
    if (!bound)
        return;
    // Pressed or hovered uses the EncoderColor style. Otherwise it uses the main background colour
    // with its low three bytes kept and its top byte set to 0x80.
    const Color colour = dragHandler.isPressed() || dragHandler.isHovered()
        ? readStyle<styles::EncoderColor>()
        : (readStyle<styles::MainBackgroundColor>() & 0x00ffffff) | 0x80000000;
    if (thumbBody->getBackgroundColor() != colour)
        thumbBody->setBackgroundColor(colour);

    const bool vertical = orientation == Orientation::vertical;
    const UIComponent& content = *bound->getContent();
    // s is the scroller's length, c the content's length and p the content's position, all along
    // the axis; b and w are the bar's length and thickness.
    const float s = vertical ? bound->getSize().height : bound->getSize().width;
    const float c = vertical ? content.getSize().height : content.getSize().width;
    const float p = vertical ? content.getPosition().y : content.getPosition().x;
    const float b = vertical ? getSize().height : getSize().width;
    const float w = vertical ? getSize().width : getSize().height;
    if (c > s) {
        thumb->setVisibility(Visibility::visible);
        float share = 1;
        float start = 0;
        // For example, s 200, c 800, p -200 and b 200 give a share of 0.25 and a start of 0.25, so
        // the thumb sits 50 along the bar and is 50 long.
        if (s > 0 && c > 0) {
            share = std::min(s / c, 1.0f);
            start = -p / c;
        }
        if (vertical) {
            thumb->setMarginLeftTop(0, start * b);
            thumb->setFixedSize(w, share * b);
        } else {
            thumb->setMarginLeftTop(start * b, 0);
            thumb->setFixedSize(share * b, w);
        }
        return;
    }
    // When the content fits, the thumb either collapses or fills the whole bar.
    if (hideThumbWhenNotNeeded) {
        thumb->setVisibility(Visibility::collapsed);
    } else {
        thumb->setVisibility(Visibility::visible);
        thumb->setMarginLeftTop(0, 0);
        thumb->setFixedSize(getSize());
    }
    repaint();
}

void Scrollbar::startDrag(DragHandler&, MouseEvent& event)
{
    if (const ptr<Scroller> bound = scroller.lock())
        dragStartOffset = bound->getTargetOffset();
    // The pointer's position along the axis at press is the origin that drag measures travel from.
    dragStartPosition = along(event.position);
}

void Scrollbar::drag(DragHandler&, MouseEvent& event)
{
    const ptr<Scroller> bound = scroller.lock();
    if (!bound)
        return;
    const bool vertical = orientation == Orientation::vertical;
    const float s = vertical ? bound->getSize().height : bound->getSize().width;
    const float c = vertical ? bound->getContent()->getSize().height : bound->getContent()->getSize().width;
    const float b = vertical ? getSize().height : getSize().width;
    // Pointer travel scales by c / b. With c 800 and b 200, moving the thumb 10 towards the far
    // end lowers the offset by 40. The offset is set without animation, and clamping happens when
    // the scroller applies it.
    if (s > 0 && b > 0)
        bound->setScrollOffset(dragStartOffset + (dragStartPosition - along(event.position)) * c / b, false);
    updateThumb();
}

} // namespace vld
