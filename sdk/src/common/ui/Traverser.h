#pragma once
// A visitor for walks over a component tree (rendering, hit testing, Tab
// order). Each operation gets the component and its rectangle in logical
// window coordinates; component matrices play no part.

#include "common/ui/graphics/Rect.h"

namespace vld {

class UIComponent;

class Traverser {
public:
    virtual ~Traverser() = default;
    // Whether to visit this component and its subtree at all.
    virtual bool enter(UIComponent& component, const Rect& rect) = 0;
    // Before the children; true stops the walk.
    virtual bool before(UIComponent& component, const Rect& rect) = 0;
    // After the children; true stops the walk.
    virtual bool after(UIComponent& component, const Rect& rect) = 0;
};

} // namespace vld
