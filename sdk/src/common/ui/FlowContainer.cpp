/*
 * Lays out the shown children in rows. Each child takes its natural width, or the widest child's
 * width when uniform, and a row wraps when the next child would reach the padded width. Every
 * child in a row gets the row's height, which is that of its tallest child.
 */
#include "common/ui/FlowContainer.h"

#include "common/ui/ContainerLayout.h"

#include <algorithm>

namespace vld {

using containerLayout::naturalExtent;

FlowContainer::FlowContainer()
{
    onChange({ &uniformWidth, &uniformHeight }).then(sharedFromRaw(this), [this] { invalidate(propertyKeys::layout); });
}

FlowContainer::~FlowContainer() = default;

void FlowContainer::layout()
{
    struct Placed {
        UIComponent* child;
        float x;
        float width;
    };
    std::vector<std::pair<UIComponent*, Size>> items;
    // The uniform extents start at 1, so they never fall below one unit.
    float uw = 1;
    float uh = 1;
    for (const ptr<UIComponent>& child : getChildren()) {
        if (!child->isNotCollapsed())
            continue;
        const Size extent = naturalExtent(*child);
        uw = std::max(uw, extent.width);
        uh = std::max(uh, extent.height);
        items.emplace_back(child.get(), extent);
    }
    const Insets& pad = getPadding();
    const float available = std::max(0.0f, getSize().width - pad.left - pad.right);

    std::vector<Placed> row;
    float x = 0;
    float rowHeight = 0;
    float y = 0;
    float bottom = 0;
    float contentWidth = 0;
    auto placeRow = [&] {
        for (const Placed& placed : row) {
            const float left = pad.left + placed.x;
            const float top = pad.top + y;
            placeChild(*placed.child, Rect { left, top, left + placed.width, top + rowHeight });
            contentWidth = std::max(contentWidth, placed.x + placed.width);
        }
        row.clear();
    };
    // x already includes the spacing after the previous child. With available 100, width 40 and
    // spacing 10, children go at 0 and 50, and the third, at x 100, wraps. A row's first child
    // never wraps, so an overwide child keeps a row to itself.
    for (const auto& [child, extent] : items) {
        const float width = uniformWidth ? uw : extent.width;
        const float height = uniformHeight ? uh : extent.height;
        // Reaching the available width exactly wraps too.
        if (!row.empty() && x + width >= available) {
            placeRow();
            bottom = std::max(bottom, y + rowHeight);
            y += rowHeight + verticalSpacing;
            x = 0;
            rowHeight = 0;
        }
        row.push_back({ child, x, width });
        rowHeight = std::max(rowHeight, height);
        x += width + horizontalSpacing;
    }
    placeRow();
    // Content width leaves out trailing spacing; with no children, only the padding remains.
    setContentSize(contentWidth + pad.left + pad.right, std::max(y + rowHeight, bottom) + pad.top + pad.bottom);
}

} // namespace vld
