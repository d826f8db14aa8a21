#pragma once
// Bringing GTK up for the window program, on the X11 backend: absolute
// placement and pointer warps need it.

namespace vld {

// Initialises GTK once; false when no display can be opened (then no window can exist).
bool ensureGtk();

} // namespace vld
