#pragma once
// Runs each task to completion at once on the caller's thread and fires its
// `finished` there. Reports nothing: the caller reads the task's state and
// Error itself.

#include "common/system/TaskExecutor.h"

namespace vld {

class ImmediateTaskExecutor : public TaskExecutor {
public:
    // Returns once the task has ended and its listeners have run.
    void submit(ptr<InstallerTask> task) override;
    void stop() override {}
    // Always empty.
    const std::vector<ptr<InstallerTask>>& getTasks() const override;
    float getProgress() const override { return 1.0f; }
};

} // namespace vld
