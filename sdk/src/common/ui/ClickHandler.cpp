/*
 * Builds click behaviour on top of the drag handler's events. Press and release set the pressed
 * flag and fire onDown. A button-up release while hovered fires onClick. Hover enter and leave are
 * fired again as onHover with the component. Double clicks come straight from the component's own
 * slot, connected and disconnected under the handler's event token.
 */
#include "common/ui/ClickHandler.h"

#include "common/ui/UIComponent.h"

namespace vld {

ClickHandler::ClickHandler()
{
    const ptr<int> token = getEventToken();
    onPress.connect(token, [this](DragHandler&, MouseEvent& event) { setDown(true, event); });
    onRelease.connect(token, [this](DragHandler&, MouseEvent& event) { setDown(false, event); });
    const auto hoverChanged = [this](DragHandler&, MouseEvent& event) {
        if (const ptr<UIComponent> target = getComponent())
            onHover.emit(*target, event);
    };
    onHoverEnter.connect(token, hoverChanged);
    onHoverLeave.connect(token, hoverChanged);
}

ClickHandler::~ClickHandler()
{
    detach();
}

void ClickHandler::attach(const ptr<UIComponent>& target)
{
    DragHandler::attach(target);
    if (target)
        target->mouseEventSlot(MouseEventType::doubleClick, EventPhase::targetAndBubbling)
            .connect(getEventToken(), [this](MouseEvent& event) { doubleClicked(event); });
}

void ClickHandler::detach()
{
    if (const ptr<UIComponent> target = getComponent())
        target->mouseEventSlot(MouseEventType::doubleClick, EventPhase::targetAndBubbling).disconnect(getEventToken());
    DragHandler::detach();
}

void ClickHandler::setDown(bool isDown, MouseEvent& event)
{
    down = isDown;
    const ptr<UIComponent> target = getComponent();
    if (!target)
        return;
    onDown.emit(*target, event);
    // A release made from a capture loss has another event type, so it clears the pressed state
    // without clicking.
    if (!isDown && isHovered() && event.type == MouseEventType::buttonUp)
        onClick.emit(*target, event);
    target->repaint();
}

void ClickHandler::doubleClicked(MouseEvent& event)
{
    const ptr<UIComponent> target = getComponent();
    if (!target || !isAimedAt(event) || !accepts(event.button))
        return;
    // The event is marked handled only while a listener lives, so with none it keeps travelling.
    if (onDoubleClick.hasLiveListeners())
        event.setHandled();
    onDoubleClick.emit(*target, event);
}

} // namespace vld
