// Another program's file drag, for the window tests: shows a small window
// at the given screen position, writes "shown" to the marker file once it is
// on the screen, and starts a GTK drag of the file's URI (as
// "text/uri-list") when the left button goes down on it, writing "dragging"
// once the drag holds the pointer. Exits once that drag has ended.
//
// gtk_drag_source <file> <x> <y> <marker>

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Source {
    std::string uri;
    const char* marker = nullptr;
};

void mark(const char* marker, const char* state)
{
    if (FILE* file = std::fopen(marker, "w")) {
        std::fputs(state, file);
        std::fclose(file);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5 || !gtk_init_check(&argc, &argv))
        return 2;
    Source source;
    gchar* uri = g_filename_to_uri(argv[1], nullptr, nullptr);
    if (!uri)
        return 2;
    source.uri = std::string(uri) + "\r\n";
    g_free(uri);
    source.marker = argv[4];

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 100, 100);
    gtk_window_move(GTK_WINDOW(window), std::atoi(argv[2]), std::atoi(argv[3]));
    gtk_widget_add_events(window, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer s) -> gboolean {
        mark(static_cast<Source*>(s)->marker, "shown");
        return FALSE;
    }),
        &source);
    g_signal_connect(window, "drag-begin",
        G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer s) { mark(static_cast<Source*>(s)->marker, "dragging"); }),
        &source);
    g_signal_connect(window, "button-press-event", G_CALLBACK(+[](GtkWidget* w, GdkEventButton* event, gpointer) {
        GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
        gtk_target_list_add_uri_targets(targets, 0);
        gtk_drag_begin_with_coordinates(
            w, targets, GDK_ACTION_COPY, static_cast<gint>(event->button), reinterpret_cast<GdkEvent*>(event), -1, -1);
        gtk_target_list_unref(targets);
        return gboolean(TRUE);
    }),
        nullptr);
    g_signal_connect(window, "drag-data-get",
        G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer s) {
            const std::string& list = static_cast<Source*>(s)->uri;
            gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                reinterpret_cast<const guchar*>(list.data()), static_cast<gint>(list.size()));
        }),
        &source);
    g_signal_connect(
        window, "drag-end", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer) { gtk_main_quit(); }), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
