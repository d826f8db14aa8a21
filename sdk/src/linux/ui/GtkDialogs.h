#pragma once
// The desktop dialogs on GTK: a message box and the folder chooser.

namespace vld {

// Makes showMessageBox and browseForFolder use GTK; called once GTK is up.
void installGtkDialogs();

} // namespace vld
