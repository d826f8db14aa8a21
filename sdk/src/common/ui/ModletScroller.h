#pragma once
// A Scroller that carries its own Scrollbar as a second child, along the
// trailing side; the scrollable edit box is built on it.

#include "common/ui/Scroller.h"
#include "common/ui/Scrollbar.h"

namespace vld {

class ModletScroller : public Scroller {
public:
    enum ScrollBarMode : int {
        // The bar shows, with its thumb always drawn.
        shown = 0,
        // The bar's thumb hides when the content fits; the bar keeps its visibility.
        thumbWhenNeeded = 1,
        // No bar.
        collapsed = 2,
    };

    explicit ModletScroller(Orientation orientation);
    ~ModletScroller() override;

    void propertiesChanged(const ChangeSet& changes) override;

    const ptr<Scrollbar>& getBar() const { return bar; }
    // The content is at least as long as the scroller.
    void setContentFillsViewport(bool value) { setProperty(contentFillsViewport, value); }
    void setRepaintOnLayout(bool value) { setProperty(repaintOnLayout, value); }
    void setScrollBarMode(int value) { setProperty(scrollBarMode, value); }

private:
    void fillViewport();

    ptr<Scrollbar> bar;
    bool contentFillsViewport = false;
    bool repaintOnLayout = false;
    int scrollBarMode = shown;
};

} // namespace vld
