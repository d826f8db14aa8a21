#include "common/platform/Shell.h"

#include "common/platform/SystemErrorText.h"
#include "common/system/Log.h"
#include "common/system/Utf8.h"

#include <boost/filesystem/operations.hpp>

#include <cstdio>
#include <gio/gio.h>

namespace vld {

namespace {

// The desktop's default handler gets the address as its one argument; no shell sees it.
void launchUri(const char* uri)
{
    GError* error = nullptr;
    g_app_info_launch_default_for_uri(uri, nullptr, &error);
    g_clear_error(&error);
}

// Paths are bytes: a name that is not UTF-8 reaches the handler escaped, as it is on disk.
void launchPath(const char* path)
{
    GFile* file = g_file_new_for_path(path);
    gchar* uri = g_file_get_uri(file);
    launchUri(uri);
    g_free(uri);
    g_object_unref(file);
}

} // namespace

void shellOpen(const std::wstring& target)
{
    const std::string text = toUtf8(target);
    if (g_uri_peek_scheme(text.c_str()))
        launchUri(text.c_str());
    else
        launchPath(text.c_str());
}

void openFolderInShell(const boost::filesystem::path& path)
{
    boost::system::error_code error;
    if (boost::filesystem::is_directory(path, error))
        launchPath(path.c_str());
}

namespace {

DesktopDialogs& desktopDialogs()
{
    static DesktopDialogs dialogs;
    return dialogs;
}

} // namespace

void setDesktopDialogs(DesktopDialogs dialogs)
{
    desktopDialogs() = std::move(dialogs);
}

boost::filesystem::path browseForFolder(
    const std::wstring& title, const boost::filesystem::path& initialFolder, UIWindow* owner)
{
    const auto& choose = desktopDialogs().chooseFolder;
    if (!choose)
        return {};
    return choose(title, initialFolder, owner).value_or(boost::filesystem::path());
}

void showMessageBox(const std::wstring& caption, const std::wstring& text, UIWindow* owner)
{
    const auto& messageBox = desktopDialogs().messageBox;
    if (messageBox && messageBox(caption, text, owner))
        return;
    // Without a display, standard error is where the user can read it.
    const std::string message = toUtf8(caption) + "\n" + toUtf8(text) + "\n";
    if (std::fputs(message.c_str(), stderr) < 0 || std::fflush(stderr) != 0)
        logWarningLine(L"Unable to show message box: ", lastErrorText());
}

bool moveToRecycleBin(const boost::filesystem::path& path)
{
    GFile* file = g_file_new_for_path(path.lexically_normal().c_str());
    GError* error = nullptr;
    const bool moved = g_file_trash(file, nullptr, &error);
    g_clear_error(&error);
    g_object_unref(file);
    return moved;
}

} // namespace vld
