#pragma once
// Hands an install's steps on to the executor behind a first step that
// settles the install's rights (RightsFirstTask): once the packages are
// there, where one of the steps will write with root's rights, the install
// asks once, before any of them writes, so that what it puts into the data
// folder for every account (the engine, the dependencies, factory presets,
// banks) goes through root's client and is root's. The steps are held until
// submitHeldBack. Main thread only, as the executor it wraps.

#include "common/channel/CommandClient.h"
#include "common/system/TaskExecutor.h"

#include <vector>

namespace vld {

class RightsFirst : public TaskExecutor {
public:
    RightsFirst(ptr<TaskExecutor> executor, ptr<CommandClient> commandClient);

    // Holds the step back.
    void submit(ptr<InstallerTask> task) override;
    // Hands on the first step, then the steps held back in the order they came.
    void submitHeldBack();

    void stop() override { executor->stop(); }
    const std::vector<ptr<InstallerTask>>& getTasks() const override { return executor->getTasks(); }
    float getProgress() const override { return executor->getProgress(); }

private:
    ptr<TaskExecutor> executor;
    ptr<CommandClient> commandClient;
    std::vector<ptr<InstallerTask>> heldBack;
};

} // namespace vld
