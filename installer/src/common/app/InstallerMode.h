#pragma once
// What the main window shows: one screen at a time.

#include <cstdint>

namespace vld {

enum class InstallerMode : std::int32_t {
    Done = 0,
    Install = 1,
    Uninstall = 2,
    Update = 3,
    Progress = 5,
    Settings = 6,
    User = 7,
    Eula = 8,
    Loading = 9,
    Diagnostics = 10,
    Fix = 11,
    FullUninstall = 12,
};

} // namespace vld
