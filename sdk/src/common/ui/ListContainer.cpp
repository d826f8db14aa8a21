/*
 * Places the children that are not collapsed one after another along the main axis, with spacing
 * between them. The main axis is vertical when orientation is 1 and horizontal otherwise. layout
 * measures each child's natural extent. When the container's main axis is definite, it splits the
 * free space among the children whose main-axis alignment is fill. Every child gets the inner
 * cross size, or the largest child's cross extent when that axis is not definite. The reported
 * content size sums only natural extents and gaps, so fill growth never enters it.
 */
#include "common/ui/ListContainer.h"

#include "common/ui/ContainerLayout.h"

#include <algorithm>
#include <cmath>

namespace vld {

using containerLayout::isDefiniteX;
using containerLayout::isDefiniteY;
using containerLayout::naturalExtent;

ListContainer::ListContainer(std::int32_t orientation)
    : orientation(orientation)
{
}

ListContainer::~ListContainer() = default;

void ListContainer::propertiesChanged(const ChangeSet& changes)
{
    UIComponent::propertiesChanged(changes);
    // Only these two properties change the arrangement beyond what the base class already handles.
    if (changes.contains(&orientation) || changes.contains(&spacing))
        invalidate(propertyKeys::layout);
}

void ListContainer::layout()
{
    const bool vertical = orientation == 1;
    const Insets& pad = getPadding();
    struct Entry {
        UIComponent* child;
        float mainExtent;
        bool fills;
    };
    std::vector<Entry> entries;
    float maxW = 0;
    float maxH = 0;
    for (const ptr<UIComponent>& child : getChildren()) {
        if (!child->isNotCollapsed())
            continue;
        const Size extent = naturalExtent(*child);
        maxW = std::max(maxW, extent.width);
        maxH = std::max(maxH, extent.height);
        const Alignment mainAlignment = vertical ? child->getVerticalAlignment() : child->getHorizontalAlignment();
        entries.push_back({ child.get(), vertical ? extent.height : extent.width, mainAlignment == Alignment::fill });
    }
    Size content = vertical ? Size { maxW, 0 } : Size { 0, maxH };
    float& contentMain = vertical ? content.height : content.width;

    if (!getChildren().empty()) {
        const Size size = getSize();
        const float innerW = size.width - pad.left - pad.right;
        const float innerH = size.height - pad.top - pad.bottom;
        const bool mainDefinite = vertical ? isDefiniteY(*this) : isDefiniteX(*this);
        const bool crossDefinite = vertical ? isDefiniteX(*this) : isDefiniteY(*this);
        // On an indefinite cross axis, every child gets the largest natural cross extent among the
        // children.
        const float cross = crossDefinite ? (vertical ? innerW : innerH) : (vertical ? maxW : maxH);

        // A child of zero extent that does not fill gets no gap before it.
        auto gapBefore = [this](const Entry& entry, bool first) {
            return !first && (entry.mainExtent > 0 || entry.fills) ? spacing : 0.0f;
        };
        float freeSpace = 0;
        int fillCount = 0;
        if (mainDefinite) {
            float used = 0;
            for (std::size_t i = 0; i < entries.size(); ++i) {
                used += entries[i].mainExtent + gapBefore(entries[i], i == 0);
                fillCount += entries[i].fills ? 1 : 0;
            }
            // Free space stays 0 on an indefinite main axis, so fill children then keep their
            // natural extent.
            freeSpace = (vertical ? innerH : innerW) - used;
        }
        // An overfull container yields no negative share: fill children keep their natural extent
        // and the children run past the inner size.
        float remaining = std::max(freeSpace, 0.0f);
        const float share = fillCount > 0 ? 1.0f / static_cast<float>(fillCount) : 0.0f;

        float offset = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Entry& entry = entries[i];
            const float gap = gapBefore(entry, i == 0);
            offset += gap;
            contentMain += gap;
            float cell = entry.mainExtent;
            if (entry.fills && fillCount > 0) {
                // Every filling child gets the same share of the initial free space;
                // rounding remainders carry over to the next one.
                const float t = remaining * share + entry.mainExtent;
                // Example: with 10 free and three zero-extent fillers, the cells are 3 (carry
                // 10.33), 3 (carry 10.78) and 4, totalling 10.
                cell = std::round(t);
                remaining += t - cell;
            }
            contentMain += entry.mainExtent;
            const Rect area = vertical ? Rect { pad.left, pad.top + offset, pad.left + cross, pad.top + offset + cell }
                                       : Rect { pad.left + offset, pad.top, pad.left + offset + cell, pad.top + cross };
            placeChild(*entry.child, area);
            // Advancing by the rounded-up cell keeps a fractional cell from overlapping the next
            // child.
            offset += std::ceil(cell);
        }
    }
    setContentSize(std::ceil(content.width + pad.left + pad.right), std::ceil(content.height + pad.top + pad.bottom));
    repaint();
}

} // namespace vld
