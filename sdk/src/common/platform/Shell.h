#pragma once
// Handing things to the desktop: opening pages, files and folders, choosing
// a folder, message boxes, and the trash. None of these throw unless said.

#include <boost/filesystem/path.hpp>

#include <functional>
#include <optional>
#include <string>

namespace vld {

class UIWindow;

// Opens a URL (anything with a scheme) or a file path with the desktop's default
// application, passed as one argument and never through a shell. Failures are ignored.
void shellOpen(const std::wstring& target);

// Opens the folder in the file manager, named by its bytes on disk; nothing
// happens when the path is not a folder or cannot be looked at.
void openFolderInShell(const boost::filesystem::path& path);

// The chosen folder, or an empty path when cancelled or when no chooser can be shown.
boost::filesystem::path browseForFolder(
    const std::wstring& title, const boost::filesystem::path& initialFolder, UIWindow* owner);

// A message with an OK button. When it cannot be shown, logs
// "Unable to show message box: " with the system's error text.
void showMessageBox(const std::wstring& caption, const std::wstring& text, UIWindow* owner);

// The desktop's own dialogs, installed by the window program once it has a
// display. Without them (the unattended run, the command client, no display)
// message boxes go to standard error and no folder can be chosen.
struct DesktopDialogs {
    // False when the box could not be shown.
    std::function<bool(const std::wstring& caption, const std::wstring& text, UIWindow* owner)> messageBox;
    // The chosen folder, or nothing when cancelled.
    std::function<std::optional<boost::filesystem::path>(
        const std::wstring& title, const boost::filesystem::path& initialFolder, UIWindow* owner)>
        chooseFolder;
};

void setDesktopDialogs(DesktopDialogs dialogs);

// Moves the file or folder to the user's trash; true on success.
bool moveToRecycleBin(const boost::filesystem::path& path);

} // namespace vld
