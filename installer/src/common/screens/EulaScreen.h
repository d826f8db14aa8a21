#pragma once
// The end-user agreement, shown on a first run: the title and the agreement
// scroll together above a button bar with "Accept". Accepting is the only
// way on; the screen fires accepted once and stores nothing itself.
//
// Main thread only.

#include "common/system/Event.h"
#include "common/ui/UIComponent.h"

namespace vld {

class Label;
class Scroller;
class TextButton;

class EulaScreen : public UIComponent {
public:
    EulaScreen();
    ~EulaScreen() override;

    EventSlot<EulaScreen&>& accepted() { return onAccepted; }

    const ptr<TextButton>& getAcceptButton() const { return acceptButton; }
    const ptr<Scroller>& getScroller() const { return scroller; }
    const ptr<Label>& getAgreement() const { return agreement; }

private:
    void accept();

    Event<EulaScreen&> onAccepted;
    ptr<TextButton> acceptButton;
    ptr<Scroller> scroller;
    ptr<Label> agreement;
};

} // namespace vld
