#pragma once
// A child started with posix_spawn, directly or through pkexec, and reaped
// by whoever looks at it last: its state queries, or its destructor.

#include "common/platform/Process.h"

#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vld {

class PosixProcess : public Process {
public:
    enum class Route {
        Direct,
        // pkexec asks for administrator rights and then becomes the program (same process id).
        Pkexec,
    };

    PosixProcess() = default;
    PosixProcess(const PosixProcess&) = delete;
    PosixProcess& operator=(const PosixProcess&) = delete;
    ~PosixProcess() override;

    // Starts once. A failure leaves state 0, the reason in getError and a warning in the log.
    // Only trusted executables are started (owned by root or us, writable by nobody else),
    // and a direct start runs the very file that was checked, through its descriptor.
    // pkexec takes the path again: it must lie where nobody else can change it.
    void start(const std::wstring& executablePath, const std::vector<std::wstring>& arguments, Route route);

    int getState() override;
    std::wstring getError() override;
    int getProcessId() override;
    bool wasDeclined() override;

private:
    void fail(std::wstring text);
    void settle(int status);

    std::mutex mutex;
    pid_t pid = 0;
    bool exited = false;
    bool declined = false;
    Route route = Route::Direct;
    std::wstring error;
};

// For tests: a call made between the check of the program and its start, at
// the moment another user's swap of the file would do most harm; an empty
// function removes the hook.
void setProgramCheckedHook(std::function<void(const std::wstring& executablePath)> hook);

} // namespace vld
