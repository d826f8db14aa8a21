#pragma once
// Tasks and a gate for the queue and executor tests.

#include "common/system/InstallerTask.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vld::test {

// Opened once; a wait gives up after a deadline so that a broken test fails
// instead of hanging its worker.
class Gate {
public:
    void open()
    {
        std::lock_guard lock(mutex);
        opened = true;
        changed.notify_all();
    }

    bool wait()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [this] { return opened; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool opened = false;
};

// Polls a condition from a task's step, as long-running steps poll for a cancel.
template <class Condition>
bool pollUntil(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

class FunctionTask : public InstallerTask {
public:
    using Step = std::function<TaskState(FunctionTask&)>;

    explicit FunctionTask(Step step, float progress = 0.0f)
        : step(std::move(step))
        , progress(progress)
    {
    }

    int steps() const { return stepCount.load(); }

    float getProgress() const override { return progress; }
    std::wstring getDescription() const override { return L""; }

protected:
    TaskState doRun() override
    {
        ++stepCount;
        return step(*this);
    }

private:
    Step step;
    float progress;
    std::atomic<int> stepCount{0};
};

inline ptr<FunctionTask> makeTask(TaskState result)
{
    return makePtr<FunctionTask>([result](FunctionTask&) { return result; });
}

} // namespace vld::test
