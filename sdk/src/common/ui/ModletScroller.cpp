/*
 * Gives the scroller its own scrollbar child and keeps the content at least the scroller's length
 * while contentFillsViewport is on. The minimum is reapplied after each resize and whenever the
 * fill flag or the orientation changes. Scroll bar mode changes decide whether the bar hides its
 * thumb or sets its visibility.
 */
#include "common/ui/ModletScroller.h"

namespace vld {

ModletScroller::ModletScroller(Orientation orientation)
    : Scroller(orientation)
    , bar(makePtr<Scrollbar>())
{
    // The bar starts collapsed; within this class, only a scrollBarMode change to shown makes it
    // visible.
    bar->setVisibility(Visibility::collapsed);
    bar->setScroller(sharedFromRaw(this));
    bar->setThumbCornerRadius(4);
    addChild(bar);
    onResized.then(this, &ModletScroller::fillViewport);
}

ModletScroller::~ModletScroller() = default;

void ModletScroller::fillViewport()
{
    if (!contentFillsViewport)
        return;
    if (getOrientation() == Orientation::vertical)
        getContent()->setMinHeight(ownLength());
    else
        getContent()->setMinWidth(ownLength());
}

void ModletScroller::propertiesChanged(const ChangeSet& changes)
{
    Scroller::propertiesChanged(changes);
    if (repaintOnLayout && changes.contains(propertyKeys::layout))
        repaint();
    if (changes.contains(&scrollBarMode)) {
        // This mode leaves the bar's visibility as it was.
        if (scrollBarMode == thumbWhenNeeded) {
            bar->setHideThumbWhenNotNeeded(true);
        } else {
            bar->setHideThumbWhenNotNeeded(false);
            bar->setVisibility(scrollBarMode == shown ? Visibility::visible : Visibility::collapsed);
        }
    }
    const bool vertical = getOrientation() == Orientation::vertical;
    if (changes.contains(&contentFillsViewport) || changes.contains(orientationKey())) {
        // A length of 0 removes the minimum once filling is off.
        const float length = contentFillsViewport ? ownLength() : 0;
        if (vertical)
            getContent()->setMinHeight(length);
        else
            getContent()->setMinWidth(length);
    }
    if (changes.contains(orientationKey())) {
        bar->setOrientation(getOrientation());
        // The margins along the bar's length and at its trailing edge are cleared.
        if (vertical) {
            bar->setMarginTop(0);
            bar->setMarginBottom(0);
            bar->setMarginRight(0);
        } else {
            bar->setMarginLeft(0);
            bar->setMarginRight(0);
            bar->setMarginBottom(0);
        }
    }
}

} // namespace vld
