#pragma once
// Terms the layout containers share.

#include "common/ui/UIComponent.h"

namespace vld::containerLayout {

// Its preferred size without fill, plus its margins.
inline Size naturalExtent(UIComponent& child)
{
    const Size measured = child.getPreferredSize(true);
    const Insets& m = child.getMargins();
    return { measured.width + m.left + m.right, measured.height + m.top + m.bottom };
}

// Fill-aligned, or of fixed size on that axis.
inline bool isDefiniteX(const UIComponent& c)
{
    return c.getHorizontalAlignment() == Alignment::fill || c.getFixedSize().width >= 0;
}
inline bool isDefiniteY(const UIComponent& c)
{
    return c.getVerticalAlignment() == Alignment::fill || c.getFixedSize().height >= 0;
}

} // namespace vld::containerLayout
