/*
 * Initialises GTK on the first call and caches the outcome, so a failure is never retried.
 */
#include "linux/ui/GtkSession.h"

#include "common/platform/Clipboard.h"
#include "common/system/Log.h"
#include "common/ui/TextClipboard.h"
#include "linux/ui/GtkDialogs.h"

#include <gtk/gtk.h>

namespace vld {

bool ensureGtk()
{
    // The function-local static runs the lambda only once. Dialogs and the clipboard hooks are
    // installed only when a display opened.
    static const bool available = [] {
        // Must come before gtk_init_check, which picks the backend.
        gdk_set_allowed_backends("x11");
        const bool opened = gtk_init_check(nullptr, nullptr);
        if (!opened) {
            logWarningLine(L"No display: windows cannot be shown");
        } else {
            installGtkDialogs();
            setTextClipboard({ getClipboardText, setClipboardText });
        }
        return opened;
    }();
    return available;
}

} // namespace vld
