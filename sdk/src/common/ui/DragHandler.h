#pragma once
// Turns a component's raw mouse events into press, drag past a threshold,
// release and hover notifications. A widget keeps the handler as a member,
// attaches it to a component and listens to the handler's events; every
// listener the handler adds dies with it.
//
// Main thread only.

#include "common/system/Event.h"
#include "common/system/Ptr.h"
#include "common/ui/MouseEvent.h"

#include <cstdint>
#include <vector>

namespace vld {

class UIComponent;

class DragHandler : public EventTokenProvider {
public:
    DragHandler() = default;
    DragHandler(const DragHandler&) = delete;
    DragHandler& operator=(const DragHandler&) = delete;
    virtual ~DragHandler();

    virtual void attach(const ptr<UIComponent>& target);
    // Ends a running press with a made-up capture loss first.
    virtual void detach();

    bool isHovered() const { return hovered; }
    bool isPressed() const { return pressed; }
    bool isDragging() const { return dragging; }
    MouseButton getPressedButton() const { return pressedButton; }

    Event<DragHandler&, MouseEvent&> onHoverEnter;
    Event<DragHandler&, MouseEvent&> onHoverLeave;
    Event<DragHandler&, MouseEvent&> onPress;
    Event<DragHandler&, MouseEvent&> onDragStart;
    Event<DragHandler&, MouseEvent&> onRelease;
    // Every move while pressed, also before the threshold is passed.
    Event<DragHandler&, MouseEvent&> onDrag;

    // Configuration, set directly by widgets.
    bool repaintOnPress = false;
    bool repaintOnHover = false;
    // React to events whose target is a descendant, bubbling up to the component.
    bool includeDescendants = false;
    bool lockPointer = false;
    std::vector<MouseButton> acceptedButtons { MouseButton::left };
    // In logical window units; a drag starts beyond it, strictly.
    float dragThreshold = 3.0f;

protected:
    // Hooks for subclasses, after the matching event.
    virtual void onPressed() { }
    virtual void onReleased() { }
    virtual void onDragged(MouseEvent&) { }

    bool isAimedAt(const MouseEvent& event) const;
    bool accepts(MouseButton button) const;
    ptr<UIComponent> getComponent() const { return component.lock(); }

private:
    void press(MouseEvent& event);
    void drag(MouseEvent& event);
    void release(MouseEvent& event);
    void captureLost(MouseEvent& event);
    void hover(MouseEvent& event, bool entered);

    bool pressed = false;
    bool hovered = false;
    bool dragging = false;
    weakPtr<UIComponent> component;
    MouseButton pressedButton = MouseButton::none;
    Point pressPosition;
};

} // namespace vld
