#pragma once
// The choice of another release. Until its rows are built it is an empty
// screen of the update mode.
//
// Main thread only.

#include "common/ui/UIComponent.h"

namespace vld {

class UpdateScreen : public UIComponent { };

} // namespace vld
