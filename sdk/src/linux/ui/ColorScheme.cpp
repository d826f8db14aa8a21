/*
 * Reads the desktop's light or dark preference from GSettings and passes it to the window manager
 * as a theme variant for X11 title bars. interfaceSettings opens the interface settings once,
 * desktopPrefersDark reads the color-scheme key through it, applyTitleBarTheme turns the answer
 * into a hint on one window, and followColorScheme repeats that hint whenever the key changes.
 */
#include "linux/ui/ColorScheme.h"

#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstring>

namespace vld {
namespace {

constexpr const char* interfaceSchema = "org.gnome.desktop.interface";
constexpr const char* colorSchemeKey = "color-scheme";

GSettings* interfaceSettings()
{
    // Built on the first call and kept for the whole run, a null result included; the schema and
    // its key are checked first so g_settings_new is only asked for an installed schema that has
    // the key.
    static GSettings* settings = []() -> GSettings* {
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        if (!source)
            return nullptr;
        GSettingsSchema* schema = g_settings_schema_source_lookup(source, interfaceSchema, TRUE);
        if (!schema)
            return nullptr;
        const bool hasKey = g_settings_schema_has_key(schema, colorSchemeKey);
        g_settings_schema_unref(schema);
        return hasKey ? g_settings_new(interfaceSchema) : nullptr;
    }();
    return settings;
}

} // namespace

bool desktopPrefersDark()
{
    GSettings* settings = interfaceSettings();
    if (!settings)
        return false;
    gchar* scheme = g_settings_get_string(settings, colorSchemeKey);
    const bool dark = scheme && std::strcmp(scheme, "prefer-dark") == 0;
    g_free(scheme);
    return dark;
}

void applyTitleBarTheme(GtkWidget* window)
{
    GdkWindow* native = gtk_widget_get_window(window);
    // Nothing happens while the widget has no GdkWindow yet, nor on backends other than X11.
    if (native && GDK_IS_X11_WINDOW(native))
        gdk_x11_window_set_theme_variant(native, const_cast<char*>(desktopPrefersDark() ? "dark" : "light"));
}

void followColorScheme(GtkWidget* window)
{
    GSettings* settings = interfaceSettings();
    if (!settings)
        return;
    g_signal_connect_object(settings, "changed::color-scheme",
        G_CALLBACK(+[](GSettings*, gchar*, gpointer widget) { applyTitleBarTheme(GTK_WIDGET(widget)); }), window,
        GConnectFlags {});
}

} // namespace vld
