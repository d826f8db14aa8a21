#include "linux/ui/GtkDialogs.h"

#include "common/platform/Shell.h"
#include "common/system/Utf8.h"
#include "common/ui/UIWindow.h"

#include <gtk/gtk.h>

namespace vld {

namespace {

GtkWindow* parentOf(UIWindow* owner)
{
    return owner ? static_cast<GtkWindow*>(owner->getNativeHandle()) : nullptr;
}

bool runMessageBox(const std::wstring& caption, const std::wstring& text, UIWindow* owner)
{
    // The text is shown as it is, never as markup.
    GtkWidget* dialog = gtk_message_dialog_new(parentOf(owner), GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER, GTK_BUTTONS_OK,
                                               "%s", toUtf8(text).c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), toUtf8(caption).c_str());
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return true;
}

std::optional<boost::filesystem::path> chooseFolder(const std::wstring& title,
                                                    const boost::filesystem::path& initialFolder, UIWindow* owner)
{
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        toUtf8(title).c_str(), parentOf(owner), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
    if (!initialFolder.empty())
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), initialFolder.c_str());
    std::optional<boost::filesystem::path> chosen;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        // Accepting with nothing selected chooses the folder on display.
        gchar* folder = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
        if (!folder)
            folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
        if (folder) {
            chosen = boost::filesystem::path(folder);
            g_free(folder);
        }
    }
    g_object_unref(chooser);
    return chosen;
}

} // namespace

void installGtkDialogs()
{
    setDesktopDialogs({runMessageBox, chooseFolder});
}

} // namespace vld
