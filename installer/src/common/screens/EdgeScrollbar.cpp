/*
 * Adds a vertical scrollbar inside the scroller with zero top, bottom and right margins, and binds
 * it to that scroller.
 */
#include "common/screens/EdgeScrollbar.h"

#include "common/ui/Scrollbar.h"
#include "common/ui/Scroller.h"

namespace vld {

ptr<VScrollbar> addEdgeScrollbar(const ptr<Scroller>& scroller)
{
    const ptr<VScrollbar> scrollbar = scroller->addChild(makePtr<VScrollbar>());
    scrollbar->setMarginTop(0);
    scrollbar->setMarginBottom(0);
    scrollbar->setMarginRight(0);
    scrollbar->setScroller(scroller);
    return scrollbar;
}

} // namespace vld
