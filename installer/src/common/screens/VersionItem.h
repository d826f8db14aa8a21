#pragma once
// One release in the update screen's list: a tick and the version with a
// suffix the screen computes (" - Latest" and the like). The selected row is
// drawn in full colour with its tick, every other row dimmed like a disabled
// component; the change runs over 0.1 s. A click anywhere on the row selects it.
//
// Main thread only.

#include "common/engine/Release.h"
#include "common/screens/LinearFade.h"
#include "common/ui/ClickHandler.h"
#include "common/ui/UIComponent.h"

#include <string>

namespace vld {

class FadeContainer;
class Label;

class VersionItem : public UIComponent {
public:
    VersionItem();
    ~VersionItem() override;

    void animate() override;
    void propertiesChanged(const ChangeSet& changes) override;

    // Written once, right after construction.
    void setRelease(const Release& value);
    const Release& getRelease() const { return release; }
    void setSuffix(const std::wstring& value) { setProperty(suffix, value); }
    // Retargets the animation also when the flag does not change.
    void setSelected(bool value);
    bool isSelected() const { return selectedState; }
    // 0 dimmed to 1 full colour, at the animation clock's now.
    float selectionValue() const { return selection.value(); }

    // Fired with the row when it is clicked.
    EventSlot<VersionItem&>& selected() { return onSelected; }
    const ptr<Label>& getLabel() const { return label; }
    const ptr<FadeContainer>& getTick() const { return tick; }

private:
    Event<VersionItem&> onSelected;
    Release release;
    std::wstring suffix;
    LinearFade selection;
    bool selectedState = false;
    ClickHandler clickHandler;
    ptr<FadeContainer> tick;
    ptr<Label> label;
};

} // namespace vld
