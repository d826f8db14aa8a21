#pragma once
// A bar beside a Scroller whose thumb shows the visible share and position of
// the content and can be dragged. It holds the scroller weakly: without one
// it is inert.
//
// Main thread only.

#include "common/ui/Alignment.h"
#include "common/ui/DragHandler.h"
#include "common/ui/UIComponent.h"

namespace vld {

class Scroller;

class Scrollbar : public UIComponent {
public:
    static constexpr float thickness = 11.0f;

    Scrollbar();
    ~Scrollbar() override;

    void propertiesChanged(const ChangeSet& changes) override;

    void setScroller(const ptr<Scroller>& scroller);
    void setOrientation(Orientation value) { setProperty(orientation, value); }
    void setHideThumbWhenNotNeeded(bool value);
    void setThumbCornerRadius(float value) { setProperty(thumbCornerRadius, value); }

    Orientation getOrientation() const { return orientation; }
    bool getHideThumbWhenNotNeeded() const { return hideThumbWhenNotNeeded; }
    const ptr<UIComponent>& getThumb() const { return thumb; }
    const ptr<UIComponent>& getThumbBody() const { return thumbBody; }

    void updateThumb();

private:
    void startDrag(DragHandler&, MouseEvent& event);
    void drag(DragHandler&, MouseEvent& event);
    float along(Point point) const { return orientation == Orientation::vertical ? point.y : point.x; }

    Orientation orientation = Orientation::vertical;
    bool hideThumbWhenNotNeeded = true;
    float thumbCornerRadius = 0;
    weakPtr<Scroller> scroller;
    ptr<int> scrollerToken;
    ptr<UIComponent> thumb;
    ptr<UIComponent> thumbBody;
    DragHandler dragHandler;
    float dragStartPosition = 0;
    float dragStartOffset = 0;
};

// A Scrollbar made vertical, for screens that place one beside a vertical Scroller.
class VScrollbar : public Scrollbar {
public:
    VScrollbar() { setOrientation(Orientation::vertical); }
};

} // namespace vld
