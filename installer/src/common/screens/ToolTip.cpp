/*
 * Shows a parent's hover text once the mouse rests. Attaching hooks the parent's move and leave
 * events and its hover state. Each move restarts the rest and asks for frames, and animate puts
 * the label into the window's root once the rest has passed. Detaching undoes the hooks through
 * the same token and takes the label down.
 */
#include "common/screens/ToolTip.h"

#include "common/ui/AnimationClock.h"
#include "common/ui/Label.h"
#include "common/ui/StyleKeys.h"
#include "common/ui/TextStyles.h"
#include "common/ui/UI.h"
#include "common/ui/UIRoot.h"

namespace vld {

namespace {

constexpr std::uint64_t restMilliseconds = 301;
constexpr float pointerGap = 20;

} // namespace

ToolTip::ToolTip()
    : label(makePtr<Label>())
{
    onAttached.then(this, &ToolTip::onAttach);
    onDetaching.then(this, &ToolTip::onDetach);
    label->setPadding(3, 6, 3, 6);
    label->setStyles(standardTextStyle());
    label->setStyle<styles::TextColor>(0xff000000);
    label->setBackgroundColor(0xfff3edc4);
    label->setBorderColor(0x20000000);
    label->setShadowSize(3);
}

ToolTip::~ToolTip() = default;

void ToolTip::setText(const std::wstring& text)
{
    label->setText(text);
}

void ToolTip::onAttach()
{
    const ptr<UIComponent> parent = getParent();
    if (!parent)
        return;
    watched = parent;
    hoverHandler.attach(parent);
    const ptr<int> token = tokens.getEventToken();
    parent->mouseEventSlot(MouseEventType::move, EventPhase::targetAndBubbling).then(token, this, &ToolTip::onMove);
    parent->mouseEventSlot(MouseEventType::leave, EventPhase::targetAndBubbling).then(token, this, &ToolTip::onLeave);
}

void ToolTip::onDetach()
{
    if (const ptr<UIComponent> parent = watched.lock()) {
        hoverHandler.detach();
        const ptr<int> token = tokens.getEventToken();
        parent->mouseEventSlot(MouseEventType::move, EventPhase::targetAndBubbling).disconnect(token);
        parent->mouseEventSlot(MouseEventType::leave, EventPhase::targetAndBubbling).disconnect(token);
    }
    watched.reset();
    label->removeFromParent();
}

void ToolTip::onMove()
{
    // Zero means no move has been seen yet, and animate waits for one.
    lastMove = animationMilliseconds();
    requestAnimationFrame();
}

void ToolTip::onLeave()
{
    if (isUp())
        label->removeFromParent();
}

void ToolTip::animate()
{
    UIComponent::animate();
    // With no text, no move since creation, or the pointer off the parent, there is nothing to
    // wait for, and no further frame is asked for.
    if (label->getText().empty() || lastMove == 0 || !hoverHandler.isHovered())
        return;
    // Keeps asking for frames until 301 ms pass without a move, e.g. a move at 1000 shows the tip
    // on the first frame at or after 1301.
    if (animationMilliseconds() - lastMove < restMilliseconds)
        requestAnimationFrame();
    else
        show(true);
}

void ToolTip::show(bool visible)
{
    if (visible && !isUp()) {
        if (const ptr<UI> ui = getUI()) {
            ui->getRoot()->addChild(label);
            const Point pointer = ui->getPointerPosition();
            // Placed once at the pointer, 20 pixels lower; later moves do not shift it.
            label->setMarginLeftTop(pointer.x, pointer.y + pointerGap);
        }
    } else if (!visible && isUp()) {
        label->removeFromParent();
    }
}

bool ToolTip::isUp() const
{
    // The label counts as up exactly while it sits in a UI tree.
    return label->getUI() != nullptr;
}

} // namespace vld
