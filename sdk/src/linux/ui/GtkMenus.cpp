/*
 * Builds GTK menu widgets from an OsMenu tree; createMenu and createItem call each other to build
 * submenus. Each leaf item's activate signal carries a heap-allocated weak reference to its node.
 * The signal's destroy notifier frees that reference when the handler goes, and activation
 * triggers the node only if it still lives.
 */
#include "linux/ui/GtkMenus.h"

#include "common/system/Utf8.h"

#include <gtk/gtk.h>

namespace vld {
namespace {

// A node already released leaves the click with no effect.
void onItemActivate(GtkMenuItem*, gpointer data)
{
    if (const ptr<OsMenu> node = static_cast<weakPtr<OsMenu>*>(data)->lock())
        node->trigger();
}

// GLib calls this once the handler is disconnected or the item is destroyed, which pairs it with
// the new in createItem.
void dropNode(gpointer data, GClosure*)
{
    delete static_cast<weakPtr<OsMenu>*>(data);
}

// Items with children get a submenu and no activate handler, so only leaf items trigger nodes.
GtkWidget* createItem(const ptr<OsMenu>& node)
{
    if (node->kind == OsMenu::separator)
        return gtk_separator_menu_item_new();
    GtkWidget* item = node->checked ? gtk_check_menu_item_new() : gtk_menu_item_new();
    if (node->checked)
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), TRUE);
    // The hotkey's text stands apart, right-aligned, like an accelerator.
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 24);
    GtkWidget* text = gtk_label_new(toUtf8(node->text).c_str());
    gtk_label_set_xalign(GTK_LABEL(text), 0.0f);
    gtk_box_pack_start(GTK_BOX(row), text, TRUE, TRUE, 0);
    if (!node->hotkeys.empty()) {
        GtkWidget* hotkey = gtk_label_new(toUtf8(node->hotkeys.front().toString()).c_str());
        gtk_style_context_add_class(gtk_widget_get_style_context(hotkey), "accelerator");
        gtk_box_pack_end(GTK_BOX(row), hotkey, FALSE, FALSE, 0);
    }
    gtk_container_add(GTK_CONTAINER(item), row);
    gtk_widget_set_sensitive(item, node->enabled);
    if (!node->children.empty())
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), createMenu(node->children, false));
    else
        g_signal_connect_data(
            item, "activate", G_CALLBACK(onItemActivate), new weakPtr<OsMenu>(node), dropNode, GConnectFlags {});
    return item;
}

} // namespace

GtkWidget* createMenu(const std::vector<ptr<OsMenu>>& items, bool bar)
{
    // Null nodes are skipped and leave no gap in the menu.
    GtkWidget* shell = bar ? gtk_menu_bar_new() : gtk_menu_new();
    for (const ptr<OsMenu>& node : items)
        if (node)
            gtk_menu_shell_append(GTK_MENU_SHELL(shell), createItem(node));
    // Newly created widgets start hidden; this shows the shell and every item in it.
    gtk_widget_show_all(shell);
    return shell;
}

} // namespace vld
