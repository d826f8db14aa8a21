/*
 * Maps the toolkit's pointer shapes to GDK cursors by name, trying the freedesktop name first and
 * the X cursor-font name second. Each result is cached per display and shape for the rest of the
 * run.
 */
#include "linux/ui/GtkCursors.h"

#include <gdk/gdk.h>

#include <map>
#include <utility>

namespace vld {
namespace {

struct CursorNames {
    // The freedesktop cursor name, then the older X cursor-font name.
    const char* name;
    const char* fallback;
};

CursorNames namesFor(SystemMouseCursor shape)
{
    switch (shape) {
    case SystemMouseCursor::hand:
        return { "pointer", "hand2" };
    case SystemMouseCursor::text:
        return { "text", "xterm" };
    case SystemMouseCursor::crosshair:
        return { "crosshair", "crosshair" };
    case SystemMouseCursor::move:
        return { "move", "fleur" };
    case SystemMouseCursor::resizeNESW:
        return { "nesw-resize", "bottom_left_corner" };
    case SystemMouseCursor::resizeNWSE:
        return { "nwse-resize", "bottom_right_corner" };
    case SystemMouseCursor::resizeWE:
        return { "ew-resize", "sb_h_double_arrow" };
    case SystemMouseCursor::resizeNS:
        return { "ns-resize", "sb_v_double_arrow" };
    case SystemMouseCursor::arrow:
        break;
    }
    // Arrow, and any value not listed above, gets the default pointer.
    return { "default", "left_ptr" };
}

GdkCursor* cached(GdkDisplay* display, int key, const CursorNames& names)
{
    // Cursors are never released; an entry that stays null because neither name exists is tried
    // again on the next call.
    static std::map<std::pair<GdkDisplay*, int>, GdkCursor*> cursors;
    GdkCursor*& cursor = cursors[{ display, key }];
    if (!cursor)
        cursor = gdk_cursor_new_from_name(display, names.name);
    if (!cursor)
        cursor = gdk_cursor_new_from_name(display, names.fallback);
    return cursor;
}

} // namespace

GdkCursor* gdkCursorFor(GdkDisplay* display, MouseCursor cursor)
{
    const SystemMouseCursor shape = cursor.getShape();
    return cached(display, static_cast<int>(shape), namesFor(shape));
}

GdkCursor* gdkHiddenCursor(GdkDisplay* display)
{
    // The hidden cursor shares the cache under its own key of -1, with "none" as both names.
    return cached(display, -1, { "none", "none" });
}

} // namespace vld
