#pragma once
// The product list, in the window for the whole run. Until its rows are built
// it is an empty component whose selection the controller clears on every
// change of mode.
//
// Main thread only.

#include "common/ui/UIComponent.h"

namespace vld {

class MainScreen : public UIComponent {
public:
    void clearSelection() { }
};

} // namespace vld
