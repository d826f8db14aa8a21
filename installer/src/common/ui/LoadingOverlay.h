#pragma once
// The veil over the whole main window while the program is busy starting:
// half-transparent black with a spinner and "Loading..." in the middle.
// Stands in for the loading icon of the main screens until they exist.

#include "common/system/Ptr.h"
#include "common/ui/UIComponent.h"

namespace vld {

class Label;

class LoadingOverlay : public UIComponent {
public:
    LoadingOverlay();

    const ptr<Label>& getLabel() const { return label; }

private:
    ptr<Label> label;
};

} // namespace vld
