#pragma once
// The bar across the top of the window. Until its tabs are built it is an
// empty bar that the controller refreshes after every change of state.
//
// Main thread only.

#include "common/ui/UIComponent.h"

namespace vld {

class TopBar : public UIComponent {
public:
    void refresh() { }
};

} // namespace vld
