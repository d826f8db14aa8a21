#pragma once
// Runs the shared frame ticker on a repeating main-thread timer while any
// window is registered with it; the window hosts install it with their first
// window. Needs the static window, like every timer.

namespace vld {

// Idempotent.
void installFrameTimer();

} // namespace vld
