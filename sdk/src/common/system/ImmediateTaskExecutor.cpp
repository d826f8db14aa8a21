/*
 * Runs each submitted task synchronously, then fires its finished event on the same thread.
 */
#include "common/system/ImmediateTaskExecutor.h"

namespace vld {

void ImmediateTaskExecutor::submit(ptr<InstallerTask> task)
{
    // The task runs fully before listeners hear of it, so they always see its final state.
    task->runToCompletion();
    task->finished.emit(*task);
}

const std::vector<ptr<InstallerTask>>& ImmediateTaskExecutor::getTasks() const
{
    static const std::vector<ptr<InstallerTask>> none;
    return none;
}

} // namespace vld
