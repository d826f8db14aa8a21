/*
 * Drives a FadeContainer's opacity from a HoverHandler: hover changes and the alwaysVisible and
 * forceHidden properties fade toward target(), while a change of inverted jumps there at once. The
 * constructor jumps to the starting target first, so a new container does not fade in.
 */
#include "common/ui/HoverFadeContainer.h"

namespace vld {

HoverFadeContainer::HoverFadeContainer()
{
    hoverHandler.includeDescendants = true;
    hoverHandler.onHover.then(this, &HoverFadeContainer::updateTarget);
    fadeTo(target(), false);
    finishFade();
    onChange(&inverted).then(this, &HoverFadeContainer::updateTargetImmediately);
    onChange(std::vector<PropertyKey> { &alwaysVisible, &forceHidden }).then(this, &HoverFadeContainer::updateTarget);
    hoverHandler.attach(sharedFromRaw(this));
}

HoverFadeContainer::~HoverFadeContainer()
{
    hoverHandler.detach();
}

float HoverFadeContainer::target() const
{
    // forceHidden wins over everything; alwaysVisible only overrides the hover test.
    return ((inverted == hoverHandler.isHovered() && !alwaysVisible) || forceHidden) ? 0.0f : 1.0f;
}

void HoverFadeContainer::setHoverSource(const ptr<UIComponent>& source)
{
    hoverHandler.detach();
    hoverHandler.attach(source);
}

void HoverFadeContainer::updateTarget()
{
    fadeTo(target(), false);
}

void HoverFadeContainer::updateTargetImmediately()
{
    fadeTo(target(), false);
    finishFade();
}

} // namespace vld
