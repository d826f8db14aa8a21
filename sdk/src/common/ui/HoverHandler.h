#pragma once
// Tells when the pointer enters or leaves a component (by default also
// through its descendants, whose moves give a leave and an enter at once).
//
// Main thread only.

#include "common/system/Event.h"
#include "common/system/Ptr.h"
#include "common/ui/MouseEvent.h"

namespace vld {

class UIComponent;

class HoverHandler : public EventTokenProvider {
public:
    HoverHandler() = default;
    HoverHandler(const HoverHandler&) = delete;
    HoverHandler& operator=(const HoverHandler&) = delete;
    virtual ~HoverHandler();

    virtual void attach(const ptr<UIComponent>& target);
    virtual void detach();

    bool isHovered() const { return hovered; }

    Event<UIComponent&, MouseEvent&> onHover;

    bool includeDescendants = true;

private:
    void hoverEvent(MouseEvent& event);

    bool hovered = false;
    weakPtr<UIComponent> component;
};

} // namespace vld
