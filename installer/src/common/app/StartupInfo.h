#pragma once
// The record of one run, made by the normal run and read by the controller,
// the start-up flow, the self-updater and the unattended installer.

#include <string>
#include <vector>

namespace vld {

struct StartupInfo {
    // This process created the first-instance mutex.
    bool firstInstance = false;
    // The command-line arguments followed by the words of the executable's file stem.
    std::vector<std::wstring> arguments;
};

} // namespace vld
