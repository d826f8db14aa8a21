/*
 * Connects handler methods to the component's move, button, enter, leave and capture-lost slots
 * under the handler's event token, and runs a press as a small state machine. A press takes the
 * mouse capture and records the button and position. Moves while pressed fire onDrag and start a
 * drag once past the threshold. A matching button up or a capture loss ends the press. Detach
 * disconnects with the same token, and attach detaches first.
 */
#include "common/ui/DragHandler.h"

#include "common/ui/UI.h"
#include "common/ui/UIComponent.h"

#include <algorithm>
#include <cmath>

namespace vld {
namespace {

// These are exactly the types attach connects, and detach disconnects only these, so the two lists
// must stay in step.
constexpr MouseEventType ownTypes[] = { MouseEventType::move, MouseEventType::buttonDown, MouseEventType::buttonUp,
    MouseEventType::enter, MouseEventType::leave, MouseEventType::captureLost };

void take(MouseEvent& event)
{
    event.setHandled();
}

} // namespace

DragHandler::~DragHandler()
{
    detach();
}

void DragHandler::attach(const ptr<UIComponent>& target)
{
    // Detaching first ends any press on the previous component and drops its listeners.
    detach();
    component = target;
    if (!target)
        return;
    const ptr<int> token = getEventToken();
    const auto listen = [&](MouseEventType type, void (DragHandler::*handler)(MouseEvent&)) {
        target->mouseEventSlot(type, EventPhase::targetAndBubbling).connect(token, [this, handler](MouseEvent& event) {
            (this->*handler)(event);
        });
    };
    listen(MouseEventType::move, &DragHandler::drag);
    listen(MouseEventType::buttonDown, &DragHandler::press);
    listen(MouseEventType::buttonUp, &DragHandler::release);
    target->mouseEventSlot(MouseEventType::enter, EventPhase::targetAndBubbling)
        .connect(token, [this](MouseEvent& event) { hover(event, true); });
    target->mouseEventSlot(MouseEventType::leave, EventPhase::targetAndBubbling)
        .connect(token, [this](MouseEvent& event) { hover(event, false); });
    listen(MouseEventType::captureLost, &DragHandler::captureLost);
}

void DragHandler::detach()
{
    if (pressed) {
        MouseEvent lost(
            MouseEventType::captureLost, 0, MouseButton::none, {}, {}, Modifiers {}, MetaModePayload::empty());
        // A capture loss, not a button up: it never clicks.
        release(lost);
    }
    if (const ptr<UIComponent> target = component.lock())
        for (MouseEventType type : ownTypes)
            target->mouseEventSlot(type, EventPhase::targetAndBubbling).disconnect(getEventToken());
    component.reset();
}

bool DragHandler::isAimedAt(const MouseEvent& event) const
{
    // With descendants included, every event delivered to the component's slot counts, whatever
    // its target.
    if (includeDescendants)
        return true;
    const ptr<UIComponent> target = component.lock();
    return target && event.target == target;
}

bool DragHandler::accepts(MouseButton button) const
{
    return std::find(acceptedButtons.begin(), acceptedButtons.end(), button) != acceptedButtons.end();
}

void DragHandler::press(MouseEvent& event)
{
    // Already handled presses, presses aimed at a descendant when descendants are excluded, and
    // unaccepted buttons are ignored.
    if (event.handled || !isAimedAt(event) || !accepts(event.button))
        return;
    const ptr<UIComponent> target = component.lock();
    const ptr<UI> ui = target ? target->getUI() : nullptr;
    if (!ui)
        return;
    // Taking the capture again ends a press of another button through its capture loss.
    ui->setMouseCapture(target, lockPointer);
    // The state is set after the capture is taken, because the capture loss that taking it may
    // deliver would otherwise clear the new press.
    pressed = true;
    pressedButton = event.button;
    pressPosition = event.position;
    dragging = false;
    onPress.emit(*this, event);
    onPressed();
    take(event);
    if (repaintOnPress)
        target->repaint();
}

void DragHandler::drag(MouseEvent& event)
{
    if (!isAimedAt(event) || !pressed)
        return;
    const ptr<UIComponent> target = component.lock();
    if (!target || !target->getUI())
        return;
    if (!dragging) {
        // Example: a press at (10,10) and a move to (12,12) give a distance of about 2.83, so no
        // drag starts. A move to (13,10) gives exactly 3, which is still not past the threshold.
        const Point offset = event.position - pressPosition;
        if (std::hypot(offset.x, offset.y) > dragThreshold) {
            dragging = true;
            onDragStart.emit(*this, event);
        }
    }
    onDrag.emit(*this, event);
    onDragged(event);
    take(event);
}

void DragHandler::release(MouseEvent& event)
{
    if (!pressed)
        return;
    // A button up counts only for the pressed button and, unless descendants are included, only on
    // the component itself. The made-up capture loss from detach always ends the press.
    if (event.type == MouseEventType::buttonUp && (!isAimedAt(event) || event.button != pressedButton))
        return;
    // Cleared before the capture is released, so any capture loss that releasing might deliver
    // finds no press and returns.
    pressed = false;
    const ptr<UIComponent> target = component.lock();
    const ptr<UI> ui = target ? target->getUI() : nullptr;
    if (ui)
        ui->releaseMouseCapture();
    onRelease.emit(*this, event);
    onReleased();
    take(event);
    if (ui && repaintOnPress)
        target->repaint();
    pressedButton = MouseButton::none;
}

void DragHandler::captureLost(MouseEvent& event)
{
    // Unlike release, this neither calls releaseMouseCapture nor repaints, since the event reports
    // the capture as already lost.
    if (!isAimedAt(event) || !pressed)
        return;
    pressed = false;
    onRelease.emit(*this, event);
    onReleased();
    take(event);
    pressedButton = MouseButton::none;
}

void DragHandler::hover(MouseEvent& event, bool entered)
{
    // There is no aim check, so an enter or leave that bubbles up from a descendant also toggles
    // the hover state.
    hovered = entered;
    (entered ? onHoverEnter : onHoverLeave).emit(*this, event);
    if (repaintOnHover)
        if (const ptr<UIComponent> target = component.lock())
            target->repaint();
}

} // namespace vld
