#pragma once
// The processes that run on the machine and the files each one has loaded,
// for the list of programs that hold the engine open.
//
// Any thread. The system's list changes while it is read: a process that
// ends in between is simply missing from what follows.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vld {

struct ProcessSnapshotEntry {
    std::int32_t processId = 0;
    // The name the system keeps for the process's executable.
    std::wstring executableName;
};

// In ascending order of process id; nothing when the list cannot be read.
std::optional<std::vector<ProcessSnapshotEntry>> snapshotProcesses();

// Hands the file name of each module the process has loaded to visit until
// visit returns true. False when the modules cannot be read (the process is
// gone, or another user's and closed to us).
bool visitProcessModules(std::int32_t processId, const std::function<bool(const std::wstring& moduleName)>& visit);

} // namespace vld
