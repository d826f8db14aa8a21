#pragma once
// A FadeContainer shown only while the mouse is over a chosen component (by
// default the container itself, descendants included).
//
// Main thread only.

#include "common/ui/FadeContainer.h"
#include "common/ui/HoverHandler.h"

namespace vld {

class HoverFadeContainer : public FadeContainer {
public:
    HoverFadeContainer();
    ~HoverFadeContainer() override;

    void setHoverSource(const ptr<UIComponent>& source);
    // Shown whether hovered or not.
    void setAlwaysVisible(bool value) { setProperty(alwaysVisible, value); }
    // Hidden whatever the hover.
    void setForceHidden(bool value) { setProperty(forceHidden, value); }
    // Shown while the source is not hovered; a change jumps without fading.
    void setInverted(bool value) { setProperty(inverted, value); }

    void updateTarget();
    void updateTargetImmediately();

private:
    float target() const;

    bool alwaysVisible = false;
    bool forceHidden = false;
    bool inverted = false;
    HoverHandler hoverHandler;
};

} // namespace vld
