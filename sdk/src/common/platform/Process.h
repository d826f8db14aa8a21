#pragma once
// Child processes: starting a program, elevated or not, and following it.

#include "common/system/Ptr.h"

#include <functional>
#include <string>
#include <vector>

namespace vld {

class Process {
public:
    virtual ~Process() = default;

    // 0 no process (the start failed or the elevation was declined), 1 running, 2 exited.
    virtual int getState() = 0;
    // The reason the start failed; empty when it succeeded.
    virtual std::wstring getError() = 0;
    // The child's process id, so that a peer connecting back can be checked; 0 without a process.
    virtual int getProcessId() = 0;
    // Whether state 0 came from a prompt for administrator rights that was
    // declined, rather than from a start that failed before anyone was asked.
    virtual bool wasDeclined() { return false; }
};

// Starts the program and returns it whether or not the start succeeded.
// "Launching process: " + path + " " + the joined arguments goes to the log first.
ptr<Process> launchProcess(
    const std::wstring& executablePath, const std::vector<std::wstring>& arguments, bool elevated);

using ProcessLauncher = std::function<ptr<Process>(
    const std::wstring& executablePath, const std::vector<std::wstring>& arguments, bool elevated)>;

// Elevated starts ask through the system's authorisation prompt (pkexec), unless already root.
ProcessLauncher systemProcessLauncher();
// Every start is a plain one, so tests start "elevated" children without any prompt.
ProcessLauncher plainProcessLauncher();
// What launchProcess uses from now on; the system launcher until changed.
void setProcessLauncher(ProcessLauncher launcher);

} // namespace vld
