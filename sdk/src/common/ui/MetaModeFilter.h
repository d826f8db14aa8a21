#pragma once
// The style keys through which components opt in to drags of one payload
// class: only components that accept the payload take part in the dispatch
// of the drag's mouse events.

#include "common/ui/StyleCollection.h"

namespace vld {
namespace styles {

// Set on a component itself: it takes part in drags of payload T.
template <class T> struct MetaModeFilter {
    using Value = bool;
    static Value defaultValue() { return false; }
};

// Set on a component for it and its descendants.
template <class T> struct InheritedMetaModeFilter {
    using Value = bool;
    static Value defaultValue() { return false; }
};

} // namespace styles

// Whether a component with these styles takes part in a drag of payload T:
// its own MetaModeFilter when set and true, else the InheritedMetaModeFilter
// that applies to it.
template <class T> bool acceptsMetaModePayload(const StyleCollection& styles)
{
    const auto* own = styles.find<styles::MetaModeFilter<T>>();
    if (own && own->hasOwnValue() && own->ownValue())
        return true;
    return styles.read<styles::InheritedMetaModeFilter<T>>();
}

} // namespace vld
