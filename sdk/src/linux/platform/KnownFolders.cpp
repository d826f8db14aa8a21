/*
 * Answers the known-folder queries on Linux. Program data and shared libraries sit under an
 * optional VOSTRELIND_ROOT prefix. Documents come from the XDG user folder settings through GLib,
 * the running program's path from /proc/self/exe, and the per-user data folder from XDG_DATA_HOME
 * or HOME, with values decoded from UTF-8.
 */
#include "common/platform/KnownFolders.h"

#include "common/system/Utf8.h"
#include "linux/platform/LinkTarget.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <fcntl.h>

namespace vld {

namespace {

std::optional<std::wstring> environmentVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (!value)
        return std::nullopt;
    return fromUtf8(value);
}

std::wstring root()
{
    // An unset variable yields an empty prefix, so the folders below become plain absolute paths
    // such as /var/lib.
    return environmentVariable("VOSTRELIND_ROOT").value_or(L"");
}

// The XDG documents folder, when the user's folder settings name one.
std::optional<std::wstring> documentsFolder()
{
    const gchar* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    if (!documents)
        return std::nullopt;
    return fromUtf8(documents);
}

} // namespace

std::wstring ownExecutablePath()
{
    const std::optional<std::string> path = readLinkTarget(AT_FDCWD, "/proc/self/exe");
    return path ? fromUtf8(*path) : std::wstring();
}

KnownFolders queryKnownFolders()
{
    KnownFolders folders;
    folders.programData = root() + L"/var/lib";
    folders.documents = documentsFolder();
    folders.commonFiles64 = root() + L"/usr/local/lib";
    folders.executablePath = ownExecutablePath();
    // The lookup runs each time the function is called, not when the folders are queried, so later
    // changes to the environment are seen.
    folders.environment = [](const char* name) {
        // The Windows profile variable is the home folder here.
        if (std::string_view(name) == "USERPROFILE")
            return environmentVariable("HOME");
        return environmentVariable(name);
    };
    return folders;
}

std::optional<std::wstring> localApplicationDataFolder()
{
    std::string folder;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // The XDG rules ignore a relative value.
    if (dataHome && dataHome[0] == '/')
        folder = dataHome;
    else if (home && home[0] == '/')
        folder = std::string(home) + "/.local/share";
    else
        return std::nullopt;
    // The folder is made with any missing parents and is open only to the user; a failure here is
    // not reported, and the path is returned anyway.
    g_mkdir_with_parents(folder.c_str(), 0700);
    return fromUtf8(folder);
}

} // namespace vld
