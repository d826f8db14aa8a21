/*
 * Shows a modal error dialog with a single OK button and no owner window, and returns only after
 * the dialog is dismissed.
 */
#include "linux/ui/GtkMessageBox.h"

#include "common/system/Utf8.h"
#include "linux/ui/GtkSession.h"

#include <gtk/gtk.h>

namespace vld {

bool showGtkMessageBox(const std::wstring& caption, const std::wstring& text)
{
    if (!ensureGtk())
        return false;
    // The text goes through "%s", so a percent sign in the message is not read as a format.
    GtkWidget* dialog = gtk_message_dialog_new(
        nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", toUtf8(text).c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), toUtf8(caption).c_str());
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return true;
}

} // namespace vld
