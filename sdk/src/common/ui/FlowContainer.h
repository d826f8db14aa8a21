#pragma once
// Places its children left to right and wraps them into rows at the available width.

#include "common/ui/UIComponent.h"

namespace vld {

class FlowContainer : public UIComponent {
public:
    FlowContainer();
    ~FlowContainer() override;

    void layout() override;

    void setUniformWidth(bool value) { setProperty(uniformWidth, value); }
    void setUniformHeight(bool value) { setProperty(uniformHeight, value); }
    // A spacing takes effect at the next layout; it does not ask for one.
    void setHorizontalSpacing(float value) { setProperty(horizontalSpacing, value); }
    void setVerticalSpacing(float value) { setProperty(verticalSpacing, value); }

private:
    bool uniformWidth = false;
    bool uniformHeight = false;
    float horizontalSpacing = 0;
    float verticalSpacing = 0;
};

} // namespace vld
