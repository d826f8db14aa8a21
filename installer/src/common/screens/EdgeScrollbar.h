#pragma once
// The screens' scroll bar: the full height of a vertical scroller at its right edge.

#include "common/system/Ptr.h"

namespace vld {

class Scroller;
class VScrollbar;

ptr<VScrollbar> addEdgeScrollbar(const ptr<Scroller>& scroller);

} // namespace vld
