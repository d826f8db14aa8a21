// Another program's drop target, for the window tests: shows a small window
// at the given screen position and writes "shown" to the marker file once it
// is on the screen. A file drag over it asks for the URI list at once, as
// many programs do, and writes "offered" once the list has arrived and the
// window offers to copy; a drop writes the dropped paths, one a line, to the
// list file and ends the program.
//
// gtk_drop_target <x> <y> <marker> <list>

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Target {
    const char* marker = nullptr;
    const char* list = nullptr;
    bool asked = false;
    bool arrived = false;
    bool dropped = false;
    std::string paths;
};

void writeFile(const std::string& path, const std::string& text)
{
    // Whole or not at all: the test reads it while this program runs.
    const std::string part = path + ".part";
    if (FILE* file = std::fopen(part.c_str(), "w")) {
        std::fputs(text.c_str(), file);
        std::fclose(file);
        std::rename(part.c_str(), path.c_str());
    }
}

void finish(Target& target, GdkDragContext* context, guint time)
{
    writeFile(target.list, target.paths);
    gtk_drag_finish(context, !target.paths.empty(), FALSE, time);
    g_idle_add(
        [](gpointer) -> gboolean {
            gtk_main_quit();
            return G_SOURCE_REMOVE;
        },
        nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5 || !gtk_init_check(&argc, &argv))
        return 2;
    Target target;
    target.marker = argv[3];
    target.list = argv[4];

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 150, 150);
    gtk_window_move(GTK_WINDOW(window), std::atoi(argv[1]), std::atoi(argv[2]));
    GtkTargetEntry uris { const_cast<gchar*>("text/uri-list"), 0, 0 };
    gtk_drag_dest_set(window, GtkDestDefaults(0), &uris, 1, GDK_ACTION_COPY);
    g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer t) -> gboolean {
        writeFile(static_cast<Target*>(t)->marker, "shown");
        return FALSE;
    }),
        &target);
    g_signal_connect(window, "drag-motion",
        G_CALLBACK(+[](GtkWidget* w, GdkDragContext* context, gint, gint, guint time, gpointer t) -> gboolean {
            auto& target = *static_cast<Target*>(t);
            if (!target.asked) {
                target.asked = true;
                gtk_drag_get_data(w, context, gdk_atom_intern_static_string("text/uri-list"), time);
            }
            gdk_drag_status(context, target.paths.empty() ? GdkDragAction(0) : GDK_ACTION_COPY, time);
            return TRUE;
        }),
        &target);
    g_signal_connect(window, "drag-data-received",
        G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint time,
                        gpointer t) {
            auto& target = *static_cast<Target*>(t);
            if (gchar** uris = gtk_selection_data_get_uris(data)) {
                for (gchar** uri = uris; *uri; ++uri)
                    if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
                        target.paths += std::string(path) + "\n";
                        g_free(path);
                    }
                g_strfreev(uris);
            }
            target.arrived = true;
            if (target.dropped) {
                finish(target, context, time);
                return;
            }
            gdk_drag_status(context, target.paths.empty() ? GdkDragAction(0) : GDK_ACTION_COPY, time);
            // The offer reaches the server before the test hears of it, so a
            // release that follows finds it there.
            gdk_display_sync(gdk_display_get_default());
            if (!target.paths.empty())
                writeFile(target.marker, "offered");
        }),
        &target);
    g_signal_connect(window, "drag-drop",
        G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer t) -> gboolean {
            auto& target = *static_cast<Target*>(t);
            target.dropped = true;
            if (target.arrived)
                finish(target, context, time);
            return TRUE;
        }),
        &target);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
