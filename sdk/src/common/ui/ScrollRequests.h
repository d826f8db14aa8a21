#pragma once
// Requests that a descendant raises (UIComponent::raiseEvent) to the nearest
// enclosing Scroller that takes them.

#include "common/system/Ptr.h"
#include "common/ui/ComponentEvent.h"
#include "common/ui/graphics/Point.h"

namespace vld {

class UIComponent;

struct RequestEnsureVisibleEvent : ComponentEvent {
    ptr<UIComponent> component;
    bool animate = true;
    float margin = 0;
    // A scroller that holds this component below it leaves the request to outer scrollers.
    ptr<UIComponent> boundary;
};

struct RequestScrollEvent : ComponentEvent {
    // In wheel steps; positive moves the content towards its leading edge.
    float amount = 0;
};

struct RequestEdgeScrollEvent : ComponentEvent {
    // In window coordinates.
    Point point;
};

} // namespace vld
