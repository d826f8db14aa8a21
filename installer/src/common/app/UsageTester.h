#pragma once
// Keeps the list of running programs that have the engine loaded, since they
// can get in the way of an installation. It scans in the background for the
// whole run: each scan is followed by a one-second pause on its worker, then
// the new list is announced on the main thread, and a one-second timer
// queues the next scan. At most one scan exists at a time.
//
// Main thread only, except for scan, which the worker calls.

#include "common/platform/ProcessSnapshot.h"
#include "common/system/Event.h"
#include "common/system/Ptr.h"
#include "common/system/TaskQueue.h"
#include "common/system/Timer.h"

#include <string>
#include <vector>

namespace vld {

class Task;

// Where the scans read the processes from; the system's own by default.
struct ProcessSource {
    std::function<std::optional<std::vector<ProcessSnapshotEntry>>()> snapshot = snapshotProcesses;
    std::function<bool(std::int32_t, const std::function<bool(const std::wstring&)>&)> visitModules
        = visitProcessModules;
};

class UsageTester {
public:
    // Queues the first scan at once.
    explicit UsageTester(ProcessSource source = {});
    UsageTester(const UsageTester&) = delete;
    UsageTester& operator=(const UsageTester&) = delete;

    void start();
    // The programs (executable names without their last extension, one entry
    // per process, in process order) that have a module whose name ends in
    // "core_64", compared exactly.
    static std::vector<std::wstring> scan(const ProcessSource& source);
    void onScanDone(Task& task);

    // Empty until the first scan has ended.
    const std::vector<std::wstring>& usingPrograms() const { return programs; }
    // Fires after every scan, with the new list, also when nothing changed.
    EventSlot<const std::vector<std::wstring>&>& changed() { return onChanged; }

private:
    EventTokenProvider tokens;
    Event<const std::vector<std::wstring>&> onChanged;
    const ProcessSource source;
    // Stopping it, when the tester goes, cuts the pause of a running scan short.
    TaskQueue queue;
    Timer timer;
    std::vector<std::wstring> programs;
};

} // namespace vld
