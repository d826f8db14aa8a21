/*
 * Turns an eased value from 0 to 1 into a fixed size: the content's size times the value.
 * setExpanded swaps the from and to values and moves startTick, animate eases the value from the
 * elapsed time, and applyExpansion, also run after every layout and axis change, sets visibility,
 * clipping and size and asks for frames until the animation ends.
 */
#include "common/ui/ExpandContainer.h"

#include "common/ui/AnimationClock.h"

#include <algorithm>
#include <cmath>

namespace vld {

ExpandContainer::ExpandContainer()
{
    setContentSizeMode(ContentSizeMode::clipContent);
    // Counts the opening as already ended, so the first frame sets the value straight from 0 to 1
    // without animating.
    startTick = endedStart();
    requestAnimationFrame();
    onChange(&axis).then(this, &ExpandContainer::applyExpansion);
}

ExpandContainer::~ExpandContainer() = default;

std::int64_t ExpandContainer::elapsedMilliseconds() const
{
    return static_cast<std::int64_t>(animationMilliseconds() - startTick);
}

std::uint64_t ExpandContainer::endedStart() const
{
    // One millisecond past the full duration: for 0.2 s, the start lies 201 ms back.
    return animationMilliseconds() - static_cast<std::uint64_t>(static_cast<std::int64_t>(duration * 1000) + 1);
}

void ExpandContainer::setExpanded(bool newExpanded, bool immediately)
{
    if (newExpanded != expanded) {
        std::swap(fromValue, toValue);
        // The opposite animation starts as far in as the running one had left to go.
        const std::int64_t full = static_cast<std::int64_t>(duration * 1000);
        const std::int64_t elapsed = elapsedMilliseconds();
        // With 200 ms in all and 50 ms elapsed, the reverse starts 150 ms in; an animation that
        // had ended restarts at 0.
        startTick = animationMilliseconds() - static_cast<std::uint64_t>(full - std::min(elapsed, full));
        requestAnimationFrame();
        expanded = newExpanded;
        (expanded ? onExpanding : onCollapsing).emit(*this);
    }
    if (immediately) {
        startTick = endedStart();
        animate();
    }
}

void ExpandContainer::animate()
{
    UIComponent::animate();
    float progress = 1;
    if (duration > 0)
        progress = std::min(static_cast<float>(elapsedMilliseconds()) * 0.001f / duration, 1.0f);
    // Quartic ease-out: progress 0.5 gives 0.9375. The clamp keeps a start that lies in the future
    // at 0.
    const float eased = std::clamp(1 - std::pow(1 - progress, 4.0f), 0.0f, 1.0f);
    value = fromValue + (toValue - fromValue) * eased;
    applyExpansion();
}

void ExpandContainer::layout()
{
    UIComponent::layout();
    applyExpansion();
}

void ExpandContainer::applyExpansion()
{
    setVisibility(value == 0 ? Visibility::hidden : Visibility::visible);
    // Clips while partly open; only a fully open container sizes to its content.
    const ContentSizeMode mode = value != 1 ? ContentSizeMode::clipContent : ContentSizeMode::fitContent;
    if (mode != getContentSizeMode()) {
        setContentSizeMode(mode);
        repaint();
    }
    const Size content = getContentSize();
    // Rounds to whole units: 120 × 0.9375 = 112.5 becomes 113.
    const auto scaled = [this](float extent) { return std::floor(extent * value + 0.5f); };
    switch (axis) {
    case both:
        setFixedSize(scaled(content.width), scaled(content.height));
        lastFixedWidth = getFixedSize().width;
        lastFixedHeight = getFixedSize().height;
        break;
    case width:
        // Give the height back only when nobody else changed it since.
        if (getFixedSize().height == lastFixedHeight)
            clearFixedHeight();
        setFixedWidth(scaled(content.width));
        lastFixedWidth = getFixedSize().width;
        // -2 marks a size that this container did not set.
        lastFixedHeight = -2;
        break;
    default:
        if (getFixedSize().width == lastFixedWidth)
            clearFixedWidth();
        setFixedHeight(scaled(content.height));
        lastFixedWidth = -2;
        lastFixedHeight = getFixedSize().height;
        break;
    }
    if (duration > 0 && static_cast<float>(elapsedMilliseconds()) * 0.001f < duration) {
        requestAnimationFrame();
        return;
    }
    (expanded ? onExpanded : onCollapsed).emit(*this);
}

} // namespace vld
