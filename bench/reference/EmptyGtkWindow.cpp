// The start-up benchmark's yardstick: the least a GTK 3 program does to put a
// window of the main window's size on the screen.

#include <gtk/gtk.h>

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Empty GTK window");
    gtk_window_set_default_size(GTK_WINDOW(window), 1425, 675);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show(window);
    gtk_main();
    return 0;
}
