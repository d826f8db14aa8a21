#pragma once
// Grows its content open and shrinks it shut with an eased size animation
// along the chosen axis. Its fixed size is the content's size times the
// expansion value, recomputed at every layout, so it follows content changes
// also at rest. A new container is open.
//
// Main thread only.

#include "common/ui/UIComponent.h"

#include <cstdint>

namespace vld {

class ExpandContainer : public UIComponent {
public:
    enum Axis : std::int32_t { height = 0, width = 1, both = 2 };

    ExpandContainer();
    ~ExpandContainer() override;

    void animate() override;
    void layout() override;

    void setExpanded(bool expanded, bool immediately);
    bool isExpanded() const { return expanded; }
    void setAxis(std::int32_t value) { setProperty(axis, value); }
    // Seconds for one full expand or collapse.
    void setDuration(float seconds) { duration = seconds; }
    // 0 shut to 1 open.
    float getValue() const { return value; }
    void applyExpansion();

    Event<ExpandContainer&> onExpanding;
    // Fired by every update that finds the animation ended open (or shut, for onCollapsed).
    Event<ExpandContainer&> onExpanded;
    Event<ExpandContainer&> onCollapsing;
    Event<ExpandContainer&> onCollapsed;

private:
    std::int64_t elapsedMilliseconds() const;
    // The start that makes the running animation count as ended.
    std::uint64_t endedStart() const;

    std::int32_t axis = height;
    float fromValue = 0;
    float toValue = 1;
    float duration = 0.2f;
    std::uint64_t startTick = 0;
    float value = 0;
    bool expanded = true;
    float lastFixedWidth = -2;
    float lastFixedHeight = -2;
};

} // namespace vld
