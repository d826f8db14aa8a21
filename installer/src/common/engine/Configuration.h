#pragma once
// Which plug-in formats are installed, and where: one row per format the
// installer knows, in a fixed order (the order of the settings screen), and
// the start-menu flag. Stored in "vostreLind.conf" in the data folder; only
// the rows the user chooses are written and read back.

#include "common/engine/FormatSetting.h"
#include "common/system/PathLayout.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vld {

inline constexpr const wchar_t* configurationFileName = L"vostreLind.conf";

class Configuration {
public:
    // The defaults, with folders from the process's layout.
    Configuration();
    explicit Configuration(const PathLayout& layout);

    // The defaults when nothing is at the path. A file that cannot be read or
    // is not JSON throws the JSON reader's error.
    static Configuration load(const std::wstring& path);
    static Configuration load(const std::wstring& path, const PathLayout& layout);
    // Replaces the file whole (never a half-written one); throws on failure.
    void save(const std::wstring& path) const;

    // A path sets the row's folder and enables it; an empty path disables the
    // row and keeps its folder.
    void setFormatPath(std::int32_t id, const std::wstring& path);

    // Empty when there is no such row.
    const FormatSetting* findFormat(std::int32_t id) const;

    // The file existed and parsed (or the settings screen confirmed a copy).
    bool stored = false;
    std::vector<FormatSetting> formatSettings;
    bool startMenu = true;
};

} // namespace vld
