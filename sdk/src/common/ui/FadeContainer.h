#pragma once
// Fades its children in and out through a layer paint, and can remove itself
// from its parent when a fade ends. A new container fades in from nothing.
// At opacity 1 it draws without a layer.
//
// Main thread only.

#include "common/ui/UIComponent.h"

#include <cstdint>

namespace vld {

class FadeContainer : public UIComponent {
public:
    FadeContainer();
    ~FadeContainer() override;

    void animate() override;

    void fadeTo(float alpha, bool immediately);
    // Fades to 0 and then leaves the parent; at 0 already, leaves at once.
    void fadeOutAndRemove();
    void finishFade();

    // Seconds; take effect at the next fade.
    void setFadeDuration(float seconds) { setProperty(fadeDuration, seconds); }
    void setFadeDelay(float seconds) { setProperty(fadeDelay, seconds); }
    float getTargetAlpha() const { return targetAlpha; }
    // The opacity of this instant.
    float currentAlpha() const;

private:
    bool running() const;

    float fadeDuration = 0.05f;
    float fadeDelay = 0;
    float fromAlpha = 0;
    float targetAlpha = 1;
    float runTime = 0.05f;
    std::uint64_t startTick = 0;
    bool removeWhenDone = false;
};

} // namespace vld
