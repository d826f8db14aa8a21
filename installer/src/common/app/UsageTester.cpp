/*
 * Each scan is a task on the tester's queue that builds the list and then waits on its own
 * condition variable. Its finished event hands the list to onScanDone, which publishes it and
 * starts the timer. The timer's tick calls start, which queues the next task. Cancelling a task
 * wakes that wait early.
 */
#include "common/app/UsageTester.h"

#include "common/system/Task.h"
#include "common/system/TextHelpers.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vld {

namespace {

constexpr int queueIdleMs = 1000;
constexpr auto pauseAfterScan = std::chrono::seconds(1);
constexpr int timerMs = 1000;

// The program name: the executable's name without its last extension.
std::wstring programName(const std::wstring& executableName)
{
    // The last dot is cut, so "a.b.exe" gives "a.b"; a name without a dot stays whole.
    const std::size_t dot = executableName.rfind(L'.');
    return dot == std::wstring::npos ? executableName : executableName.substr(0, dot);
}

class UsageTestTask : public Task {
public:
    explicit UsageTestTask(const ProcessSource& source)
        : source(source)
    {
    }

    // Cuts the pause short: the queue is being stopped.
    void cancel() override
    {
        Task::cancel();
        // Notifying under the task's mutex keeps a doRun that has just checked isCancelled, but
        // has not yet begun waiting, from missing the wake-up.
        std::lock_guard lock(mutex);
        wake.notify_all();
    }

    std::vector<std::wstring> programs;

protected:
    TaskState doRun() override
    {
        programs = UsageTester::scan(source);
        std::unique_lock lock(mutex);
        // Succeeded is returned whether the pause ran out or was cut short by cancel.
        wake.wait_for(lock, pauseAfterScan, [this] { return isCancelled(); });
        return TaskState::Succeeded;
    }

private:
    const ProcessSource source;
    std::mutex mutex;
    std::condition_variable wake;
};

} // namespace

UsageTester::UsageTester(ProcessSource source)
    : source(std::move(source))
    , queue(true, queueIdleMs)
{
    start();
    // Ticks queue new scans, and the timer is started only from onScanDone, after a scan has
    // ended.
    timer.tick().then(tokens.getEventToken(), this, &UsageTester::start);
}

void UsageTester::start()
{
    const ptr<UsageTestTask> task = makePtr<UsageTestTask>(source);
    task->finished.then(tokens.getEventToken(), this, &UsageTester::onScanDone);
    queue.add(task);
}

std::vector<std::wstring> UsageTester::scan(const ProcessSource& source)
{
    std::vector<std::wstring> programs;
    const auto processes = source.snapshot();
    // Without a snapshot the result is empty, the same as when no process matches.
    if (!processes)
        return programs;
    for (const ProcessSnapshotEntry& process : *processes) {
        bool found = false;
        const bool listed = source.visitModules(process.processId, [&](const std::wstring& moduleName) {
            found = endsWith(moduleName, L"core_64");
            return found;
        });
        // A process counts only when its modules could be listed and the callback's last answer
        // was a match.
        if (listed && found)
            programs.push_back(programName(process.executableName));
    }
    return programs;
}

void UsageTester::onScanDone(Task& task)
{
    // The list is copied before the event fires, so usingPrograms already returns it to the
    // listeners.
    programs = static_cast<UsageTestTask&>(task).programs;
    onChanged.emit(programs);
    timer.start(timerMs, false);
}

} // namespace vld
