#pragma once
// Gives its parent a hover text: added as a child, it draws nothing, and once
// the mouse has rested on the parent for more than 300 ms it puts a small
// label with the text into the window's root, 20 pixels below the pointer,
// above everything else. The label goes when the mouse leaves the parent or
// the tool tip leaves its parent. Mouse moves while it is up do not move it.
//
// Main thread only. The rest is measured on the animation clock.

#include "common/ui/HoverHandler.h"
#include "common/ui/UIComponent.h"

#include <cstdint>
#include <string>

namespace vld {

class Label;

class ToolTip : public UIComponent {
public:
    ToolTip();
    ~ToolTip() override;

    void animate() override;

    // An empty text means no tip.
    void setText(const std::wstring& text);
    void show(bool visible);

    const ptr<Label>& getLabel() const { return label; }

private:
    void onAttach();
    void onDetach();
    void onMove();
    void onLeave();
    bool isUp() const;

    EventTokenProvider tokens;
    std::uint64_t lastMove = 0;
    HoverHandler hoverHandler;
    ptr<Label> label;
    // The parent whose mouse events the tool tip follows.
    weakPtr<UIComponent> watched;
};

} // namespace vld
