/*
 * Listens for enter and leave mouse events on one component, held through a weak pointer, and
 * turns them into a hovered flag and an onHover event. attach first detaches, and detach
 * disconnects the listeners and clears the flag, so the flag never outlives the component it
 * describes; the destructor detaches too.
 */
#include "common/ui/HoverHandler.h"

#include "common/ui/UIComponent.h"

namespace vld {

HoverHandler::~HoverHandler()
{
    detach();
}

void HoverHandler::attach(const ptr<UIComponent>& target)
{
    detach();
    component = target;
    if (!target)
        return;
    for (MouseEventType type : { MouseEventType::enter, MouseEventType::leave })
        target->mouseEventSlot(type, EventPhase::targetAndBubbling).connect(getEventToken(), [this](MouseEvent& event) {
            hoverEvent(event);
        });
}

void HoverHandler::detach()
{
    if (const ptr<UIComponent> target = component.lock())
        for (MouseEventType type : { MouseEventType::enter, MouseEventType::leave })
            target->mouseEventSlot(type, EventPhase::targetAndBubbling).disconnect(getEventToken());
    component.reset();
    hovered = false;
}

void HoverHandler::hoverEvent(MouseEvent& event)
{
    const ptr<UIComponent> target = component.lock();
    if (!target || (!includeDescendants && event.target != target))
        return;
    const bool entered = event.type == MouseEventType::enter;
    // Repeated enters or leaves, as moves between descendants produce, change nothing and emit
    // nothing.
    if (entered == hovered)
        return;
    hovered = entered;
    onHover.emit(*target, event);
    target->repaint();
}

} // namespace vld
