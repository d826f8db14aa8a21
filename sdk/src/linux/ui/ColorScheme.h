#pragma once
// The desktop's light or dark preference, for the title bars.

typedef struct _GtkWidget GtkWidget;

namespace vld {

// Dark when the desktop's interface settings prefer it; light when they do
// not, or when the desktop has no such setting.
bool desktopPrefersDark();

// Asks the window manager for a dark or light title bar on the window (a
// hint: window managers that draw no themed frames ignore it).
void applyTitleBarTheme(GtkWidget* window);

// Applies the theme again whenever the preference changes, for as long as the window lives.
void followColorScheme(GtkWidget* window);

} // namespace vld
