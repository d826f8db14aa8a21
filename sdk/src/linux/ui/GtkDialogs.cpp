/*
 * Shows GTK message boxes, folder choosers and file choosers for opening and saving, converting
 * the toolkit's wide strings to UTF-8 for GTK. Each chooser is created, run modally through
 * runChooser, which also releases it, and its path is returned. The save chooser loops until the
 * name fits and the user confirms any replacement. installGtkDialogs registers the message box and
 * the folder chooser, adapted to take a UIWindow owner, with setDesktopDialogs.
 */
#include "linux/ui/GtkDialogs.h"

#include "common/platform/Shell.h"
#include "common/system/Utf8.h"
#include "common/ui/UIWindow.h"

#include <boost/filesystem/operations.hpp>

#include <gtk/gtk.h>

namespace vld {

namespace {

GtkWindow* parentOf(UIWindow* owner)
{
    // The owner's native handle becomes the GTK parent; with no owner the dialog has no parent.
    return owner ? static_cast<GtkWindow*>(owner->getNativeHandle()) : nullptr;
}

// The text is shown as it is, never as markup.
void showMessage(GtkWindow* owner, GtkMessageType type, const std::string& caption, const std::string& text)
{
    // The text goes through "%s", so percent signs in it are printed rather than read as format
    // directives.
    GtkWidget* dialog = gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

bool runMessageBox(const std::wstring& caption, const std::wstring& text, UIWindow* owner)
{
    showMessage(parentOf(owner), GTK_MESSAGE_OTHER, toUtf8(caption), toUtf8(text));
    // Always reports success, since the dialog has only an OK button.
    return true;
}

// Takes the chooser's reference and runs it; the accepted file, else nothing.
std::optional<boost::filesystem::path> runChooser(GtkFileChooserNative* chooser)
{
    std::optional<boost::filesystem::path> chosen;
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
    // Any response other than accept, such as cancel or closing the dialog, leaves the result
    // empty.
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        // A folder chooser accepted with nothing selected chooses the folder on display.
        gchar* file = gtk_file_chooser_get_filename(files);
        if (!file && gtk_file_chooser_get_action(files) == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER)
            file = gtk_file_chooser_get_current_folder(files);
        if (file) {
            chosen = boost::filesystem::path(file);
            g_free(file);
        }
    }
    // Releases the chooser whether or not a file was accepted, so callers must not use it after
    // this call.
    g_object_unref(chooser);
    return chosen;
}

bool confirmReplace(GtkWindow* owner, const boost::filesystem::path& file)
{
    // Uses the display form of the path's last component, so the question names only the file and
    // not its folder.
    gchar* name = g_filename_display_basename(file.c_str());
    GtkWidget* dialog = gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
        "A file named \u201c%s\u201d already exists. Do you want to replace it?", name);
    g_free(name);
    gtk_dialog_add_buttons(
        GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL, "_Replace", GTK_RESPONSE_ACCEPT, nullptr);
    const bool replace = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT;
    gtk_widget_destroy(dialog);
    return replace;
}

void addFilter(GtkFileChooser* chooser, const std::wstring& description, const std::wstring& extension)
{
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, toUtf8(description).c_str());
    // An extension of "png" gives the pattern "*.png".
    gtk_file_filter_add_pattern(filter, ("*." + toUtf8(extension)).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
}

std::optional<boost::filesystem::path> chooseFolderFor(
    const std::wstring& title, const boost::filesystem::path& initialFolder, UIWindow* owner)
{
    return chooseFolder(parentOf(owner), title, initialFolder);
}

} // namespace

std::optional<boost::filesystem::path> chooseFolder(
    GtkWindow* owner, const std::wstring& title, const boost::filesystem::path& initialFolder)
{
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        toUtf8(title).c_str(), owner, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
    if (!initialFolder.empty())
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), initialFolder.c_str());
    return runChooser(chooser);
}

boost::filesystem::path chooseFileToOpen(
    GtkWindow* owner, const std::wstring& description, const std::wstring& extension, const std::wstring& title)
{
    GtkFileChooserNative* chooser
        = gtk_file_chooser_native_new(toUtf8(title).c_str(), owner, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    addFilter(GTK_FILE_CHOOSER(chooser), description, extension);
    const std::optional<boost::filesystem::path> chosen = runChooser(chooser);
    // Cancelling, or choosing something that is not an existing regular file, gives an empty path.
    return chosen && boost::filesystem::is_regular_file(*chosen) ? *chosen : boost::filesystem::path();
}

boost::filesystem::path chooseFileToSave(GtkWindow* owner, const std::wstring& defaultName,
    const std::wstring& description, const std::wstring& extension, const std::wstring& title)
{
    std::string name = toUtf8(defaultName);
    boost::filesystem::path folder;
    // Each pass creates a new chooser because runChooser releases the previous one; folder and
    // name carry the last attempt over.
    for (;;) {
        GtkFileChooserNative* chooser
            = gtk_file_chooser_native_new(toUtf8(title).c_str(), owner, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
        GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
        addFilter(files, description, extension);
        // The replace question is asked here, about the file that will be written:
        // the chooser's own question is about the name it checked, and its name
        // completion can still extend that name (to an existing file) before it
        // returns, nor does it know of the extension added below.
        gtk_file_chooser_set_do_overwrite_confirmation(files, FALSE);
        if (!folder.empty())
            gtk_file_chooser_set_current_folder(files, folder.c_str());
        if (!name.empty())
            gtk_file_chooser_set_current_name(files, name.c_str());
        std::optional<boost::filesystem::path> chosen = runChooser(chooser);
        if (!chosen)
            return {};
        // A name with no extension gets one: "report" with "txt" becomes "report.txt", while
        // "report.tar" is kept as it is.
        if (!extension.empty() && !chosen->has_extension())
            *chosen += "." + toUtf8(extension);
        boost::system::error_code error;
        // The error_code form does not throw, and a path that does not exist yields a status that
        // exists() reads as false, so a new name goes straight to the return.
        const boost::filesystem::file_status status = boost::filesystem::status(*chosen, error);
        if (error == boost::system::errc::filename_too_long) {
            // The name fitted until the extension came; the user shortens it.
            showMessage(
                owner, GTK_MESSAGE_ERROR, toUtf8(title), "The file name is too long. Please choose a shorter name.");
            folder = chosen->parent_path();
            name = chosen->filename().string();
            continue;
        }
        // Declining the replace question cancels the whole save and returns no path, rather than
        // reopening the chooser.
        if (boost::filesystem::exists(status) && !confirmReplace(owner, *chosen))
            return {};
        return *chosen;
    }
}

void installGtkDialogs()
{
    setDesktopDialogs({ runMessageBox, chooseFolderFor });
}

} // namespace vld
