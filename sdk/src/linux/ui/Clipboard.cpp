#include "common/platform/Clipboard.h"

#include "common/system/Utf8.h"
#include "linux/ui/GtkSession.h"

#include <gtk/gtk.h>

#include <cstring>

namespace vld {
namespace {

GtkClipboard* desktopClipboard()
{
    if (!ensureGtk())
        return nullptr;
    GdkDisplay* display = gdk_display_get_default();
    return display ? gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD) : nullptr;
}

void offerText(GtkClipboard*, GtkSelectionData* selection, guint, gpointer owned)
{
    const auto* text = static_cast<const std::string*>(owned);
    gtk_selection_data_set_text(selection, text->c_str(), static_cast<gint>(text->size()));
}

void dropText(GtkClipboard*, gpointer owned)
{
    delete static_cast<std::string*>(owned);
}

} // namespace

std::wstring getClipboardText()
{
    GtkClipboard* clipboard = desktopClipboard();
    if (!clipboard)
        return {};
    gchar* utf8 = gtk_clipboard_wait_for_text(clipboard);
    if (!utf8)
        return {};
    // The owner decides how much it sends; we keep what a text field can take.
    std::wstring text = fromUtf8(utf8, std::strlen(utf8));
    g_free(utf8);
    if (text.size() > maxClipboardTextLength)
        text.resize(maxClipboardTextLength);
    return text;
}

bool setClipboardText(const std::wstring& text)
{
    GtkClipboard* clipboard = desktopClipboard();
    if (!clipboard)
        return false;
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_text_targets(list, 0);
    gint count = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
    gtk_target_list_unref(list);
    auto* owned = new std::string(toUtf8(text));
    // Ownership passes to the clipboard only when it took the text; on
    // failure the previous owner keeps the clipboard.
    const bool taken
        = gtk_clipboard_set_with_data(clipboard, targets, static_cast<guint>(count), offerText, dropText, owned);
    gtk_target_table_free(targets, count);
    if (!taken) {
        delete owned;
        return false;
    }
    return true;
}

} // namespace vld
