#pragma once
// The desktop dialogs on GTK: a message box, the folder chooser and the
// open and save dialogs, each run modally over its owner.

#include <boost/filesystem/path.hpp>

#include <optional>
#include <string>

typedef struct _GtkWindow GtkWindow;

namespace vld {

// Makes showMessageBox and browseForFolder use GTK; called once GTK is up.
void installGtkDialogs();

// Nothing when cancelled.
std::optional<boost::filesystem::path> chooseFolder(
    GtkWindow* owner, const std::wstring& title, const boost::filesystem::path& initialFolder);
// An existing file matching "*." and the extension, or an empty path.
boost::filesystem::path chooseFileToOpen(
    GtkWindow* owner, const std::wstring& description, const std::wstring& extension, const std::wstring& title);
// The file to write, with the extension added to a name typed without one;
// replacing a file is confirmed first. An empty path when cancelled.
boost::filesystem::path chooseFileToSave(GtkWindow* owner, const std::wstring& defaultName,
    const std::wstring& description, const std::wstring& extension, const std::wstring& title);

} // namespace vld
