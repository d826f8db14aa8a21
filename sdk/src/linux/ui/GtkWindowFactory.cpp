/*
 * Returns a UIWindowGtk only once GTK has a display, and otherwise an empty pointer.
 */
#include "linux/ui/GtkWindowFactory.h"

#include "linux/ui/GtkSession.h"
#include "linux/ui/UIWindowGtk.h"

namespace vld {

ptr<UIWindow> createGtkWindowIfDisplay()
{
    if (!ensureGtk())
        return {};
    return ptr<UIWindow>(new UIWindowGtk);
}

} // namespace vld
