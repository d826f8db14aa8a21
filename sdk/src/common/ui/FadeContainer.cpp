/*
 * Fades children by drawing them through a layer paint whose alpha moves over time from fromAlpha
 * to targetAlpha. fadeTo starts a run of duration plus delay, and animate applies the current
 * alpha and asks for frames while the run lasts. Once the run ends, a container marked by
 * fadeOutAndRemove leaves its parent.
 */
#include "common/ui/FadeContainer.h"

#include "common/ui/AnimationClock.h"

#include <algorithm>

namespace vld {

FadeContainer::FadeContainer()
    : startTick(animationMilliseconds())
{
    animate();
}

FadeContainer::~FadeContainer() = default;

float FadeContainer::currentAlpha() const
{
    // With a 0.2 s duration and a 0.1 s delay, the share is 0.5 and the run 0.3 s; at 0.15 s,
    // progress 0.5 maps to 0.25. A zero duration gives -1, which skips the delay mapping.
    const float delayShare = fadeDuration > 0 ? fadeDelay / fadeDuration : -1;
    float progress = 1;
    if (runTime > 0) {
        const auto elapsed = static_cast<float>(static_cast<std::int64_t>(animationMilliseconds() - startTick));
        progress = std::min(elapsed * 0.001f / runTime, 1.0f);
    }
    // Holds still for the delay, then moves linearly.
    if (delayShare >= 0)
        progress = std::max(progress * (1 + delayShare) - delayShare, 0.0f);
    progress = std::clamp(progress, 0.0f, 1.0f);
    return fromAlpha + (targetAlpha - fromAlpha) * progress;
}

bool FadeContainer::running() const
{
    const auto elapsed = static_cast<float>(static_cast<std::int64_t>(animationMilliseconds() - startTick));
    return runTime > 0 && elapsed * 0.001f < runTime;
}

void FadeContainer::fadeTo(float alpha, bool immediately)
{
    if (alpha != targetAlpha) {
        // Starts from the opacity now on screen, so reversing mid-fade does not jump; the same
        // target leaves a running fade alone.
        fromAlpha = currentAlpha();
        targetAlpha = alpha;
        runTime = fadeDuration + fadeDelay;
        startTick = animationMilliseconds();
        requestAnimationFrame();
    }
    if (immediately)
        finishFade();
}

void FadeContainer::fadeOutAndRemove()
{
    removeWhenDone = true;
    if (targetAlpha != 0) {
        fadeTo(0, false);
        return;
    }
    // Already at or on the way to 0: an ended fade must not leave the container
    // invisible in the tree, where it would still catch the mouse.
    if (!running())
        animate();
}

void FadeContainer::finishFade()
{
    // Puts the start one millisecond past the run, so running() is false and progress is 1.
    startTick = animationMilliseconds() - static_cast<std::uint64_t>(static_cast<std::int64_t>(runTime * 1000) + 1);
    animate();
}

void FadeContainer::animate()
{
    UIComponent::animate();
    const float alpha = currentAlpha();
    if (alpha >= 1) {
        if (usesLayerPaint())
            clearLayerPaint();
    } else {
        Paint layer;
        // Alpha × 255, truncated: 0.5 gives 127. The paint is replaced only when its colour
        // changes.
        layer.color = makeColor(static_cast<std::uint32_t>(std::max(alpha, 0.0f) * 255), 0, 0, 0);
        if (!usesLayerPaint() || getLayerPaint().color != layer.color)
            setLayerPaint(layer);
    }
    if (running()) {
        requestAnimationFrame();
        return;
    }
    if (removeWhenDone) {
        // The caller may hold this container only through its parent.
        const ptr<UIComponent> keepAlive = sharedFromRaw(this);
        removeFromParent();
    }
}

} // namespace vld
