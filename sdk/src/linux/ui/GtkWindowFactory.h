#pragma once
// A window host for code that shows a window only when a display exists
// (the self-updater's progress window).

#include "common/system/Ptr.h"
#include "common/ui/UIWindow.h"

namespace vld {

// A new, not yet created GTK window; empty when no display can be opened.
ptr<UIWindow> createGtkWindowIfDisplay();

} // namespace vld
