#pragma once
// The desktop's cursors for the toolkit's pointer shapes.

#include "common/ui/MouseCursor.h"

typedef struct _GdkCursor GdkCursor;
typedef struct _GdkDisplay GdkDisplay;

namespace vld {

// Kept for the whole run, one per shape and display; null only when the
// display has no cursor of that shape at all.
GdkCursor* gdkCursorFor(GdkDisplay* display, MouseCursor cursor);
// The empty cursor that hides the pointer.
GdkCursor* gdkHiddenCursor(GdkDisplay* display);

} // namespace vld
