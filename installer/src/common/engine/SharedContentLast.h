#pragma once
// Hands an install's steps on to the executor so that those that put into
// the data folder what every account reads (PluginTask::putsSharedContent)
// come after all the others, which may need rights (plug-in formats, the
// engine, dependencies): when the content steps run, whether this run has
// the elevated client anyway is settled, and so whether they become root's.
// Main thread only, as the executor it wraps.

#include "common/system/TaskExecutor.h"

#include <vector>

namespace vld {

class SharedContentLast : public TaskExecutor {
public:
    explicit SharedContentLast(ptr<TaskExecutor> executor);

    // Holds a content step back; hands any other on at once.
    void submit(ptr<InstallerTask> task) override;
    // Hands on the steps held back, in the order they came.
    void submitHeldBack();

    void stop() override { executor->stop(); }
    const std::vector<ptr<InstallerTask>>& getTasks() const override { return executor->getTasks(); }
    float getProgress() const override { return executor->getProgress(); }

private:
    ptr<TaskExecutor> executor;
    std::vector<ptr<InstallerTask>> heldBack;
};

} // namespace vld
