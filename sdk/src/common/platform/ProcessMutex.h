#pragma once
// A named mutex shared between processes.
//
// The name exists while any process holds a handle to it; the first to open
// it owns it. Releasing gives up ownership but keeps the handle, so the name
// keeps existing and later acquirers still learn that they are not first.
// Handles vanish when their process ends, however it ends.

#include "common/system/Error.h"

#include <chrono>
#include <optional>
#include <string>

namespace vld {

class ProcessMutex {
public:
    enum class Scope {
        // Shared by the current user's processes only (the first-instance test).
        CurrentUser,
        // Shared by every process of every user (files that root and users both write).
        Machine,
    };

    // What a bounded acquire came to.
    enum class Outcome {
        // No other handle to the name existed: this object now holds and owns it.
        Owned,
        // Another handle existed and its holder let go within the wait; this object holds nothing.
        Existed,
        // Another holder kept it past the wait; this object holds nothing.
        TimedOut,
        // Its folder is another account's or could be swapped by one: the lock guarantees nothing.
        Unprotected,
        // Something that this process cannot use as the lock file (a folder, a FIFO,
        // a link, a file closed to it) stands at its name: nobody can hold the lock.
        Unusable,
        // The lock file could be neither made nor opened.
        Failed,
    };

    ProcessMutex() = default;
    ProcessMutex(const ProcessMutex&) = delete;
    ProcessMutex& operator=(const ProcessMutex&) = delete;
    ~ProcessMutex();

    // True when no other handle to the name existed: this object now holds and owns it.
    // Otherwise waits while another holder owns it, without a time-out, and returns false
    // holding nothing. A lock file that cannot be made or is not protected also gives true,
    // but no handle: callers test isHeld.
    bool acquire(const std::wstring& name, Scope scope = Scope::CurrentUser);
    // The same, but every wait ends after maxWait, also one for a lock byte that
    // another process locked by hand, and the outcome tells what came of it: no
    // holder can block the caller for ever.
    Outcome acquire(const std::wstring& name, Scope scope, std::chrono::milliseconds maxWait);
    bool isHeld() const { return descriptor >= 0; }
    // Gives up ownership; the handle stays.
    void release();
    // Lets go of the handle, and with it of ownership.
    void closeHandle();

    // The stored error; an error with an empty message when there is none.
    Error getError() const;

private:
    Outcome acquireWaiting(const std::wstring& name, Scope scope, std::optional<std::chrono::milliseconds> maxWait);

    int descriptor = -1;
    std::optional<Error> error;
};

} // namespace vld
