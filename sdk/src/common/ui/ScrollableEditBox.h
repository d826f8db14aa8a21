#pragma once
// An EditBox inside a ModletScroller with a placeholder text over it. A
// single-line box grows along its text inside a scroller that follows the
// caret sideways; a multi-line box wraps at the available width and scrolls
// vertically.
//
// Main thread only.

#include "common/ui/EditBox.h"
#include "common/ui/Label.h"
#include "common/ui/ModletScroller.h"

namespace vld {

class ScrollableEditBox : public UIComponent {
public:
    ScrollableEditBox();
    ~ScrollableEditBox() override;

    void propertiesChanged(const ChangeSet& changes) override;

    const ptr<EditBox>& getEditBox() const { return editBox; }
    const ptr<ModletScroller>& getScroller() const { return scroller; }
    const ptr<Label>& getPlaceholder() const { return placeholder; }
    void setVertical(bool value) { setProperty(vertical, value); }
    void setMultiLine(bool value) { setProperty(multiLine, value); }

private:
    void updatePlaceholder(bool focusChange, bool focusGained);

    bool vertical = false;
    bool multiLine = false;
    ptr<ModletScroller> scroller;
    ptr<EditBox> editBox;
    ptr<Label> placeholder;
};

} // namespace vld
