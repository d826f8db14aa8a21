#pragma once
// The operating system's answers that the folder layout is built from.
// Tests build these by hand; the platform layer fills them from the system.

#include <functional>
#include <optional>
#include <string>

namespace vld {

struct KnownFolders {
    std::optional<std::wstring> programData;
    std::optional<std::wstring> documents;
    std::optional<std::wstring> commonFiles64;
    std::wstring executablePath;
    // Reads an environment variable; empty when it is not set.
    std::function<std::optional<std::wstring>(const char* name)> environment;
};

KnownFolders queryKnownFolders();

// The running executable's real path, however it was started; empty when unknown.
std::wstring ownExecutablePath();

// The user's local application-data folder ($XDG_DATA_HOME, else ~/.local/share),
// created when missing; empty when it cannot be determined.
std::optional<std::wstring> localApplicationDataFolder();

} // namespace vld
