#pragma once
// An executor that keeps what is submitted until the test lets it go, so a
// test sees the queue a screen made and decides how its tasks end.

#include "common/system/TaskExecutor.h"

#include <vector>

namespace vld::test {

class HeldTaskExecutor : public TaskExecutor {
public:
    void submit(ptr<InstallerTask> task) override
    {
        submitted.push_back(task);
        tasks.push_back(std::move(task));
    }
    void stop() override { }
    const std::vector<ptr<InstallerTask>>& getTasks() const override { return tasks; }
    float getProgress() const override { return 0; }

    // Ends every task in the order of submission without running it; each
    // leaves the list before its listeners hear of it.
    void finishAll()
    {
        while (!tasks.empty()) {
            const ptr<InstallerTask> task = tasks.front();
            tasks.erase(tasks.begin());
            task->finished.emit(*task);
        }
    }

    // Everything submitted so far, also the tasks already let go.
    std::vector<ptr<InstallerTask>> submitted;

private:
    std::vector<ptr<InstallerTask>> tasks;
};

} // namespace vld::test
