#include "linux/ui/GtkSession.h"

#include "common/system/Log.h"
#include "linux/ui/GtkDialogs.h"

#include <gtk/gtk.h>

namespace vld {

bool ensureGtk()
{
    static const bool available = [] {
        gdk_set_allowed_backends("x11");
        const bool opened = gtk_init_check(nullptr, nullptr);
        if (!opened)
            logWarningLine(L"No display: windows cannot be shown");
        else
            installGtkDialogs();
        return opened;
    }();
    return available;
}

} // namespace vld
