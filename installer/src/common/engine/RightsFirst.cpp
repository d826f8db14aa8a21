/*
 * Collects every submitted step, then on submitHeldBack queues one RightsFirstTask, which holds
 * those same steps, ahead of them.
 */
#include "common/engine/RightsFirst.h"

#include "common/engine/RightsFirstTask.h"

namespace vld {

RightsFirst::RightsFirst(ptr<TaskExecutor> executor, ptr<CommandClient> commandClient)
    : executor(std::move(executor))
    , commandClient(std::move(commandClient))
{
}

void RightsFirst::submit(ptr<InstallerTask> task)
{
    heldBack.push_back(std::move(task));
}

void RightsFirst::submitHeldBack()
{
    std::vector<ptr<InstallerTask>> steps;
    // Swapping empties heldBack first, so a later call with nothing new submits nothing.
    steps.swap(heldBack);
    if (steps.empty())
        return;
    executor->submit(makePtr<RightsFirstTask>(commandClient, steps));
    for (ptr<InstallerTask>& step : steps)
        executor->submit(std::move(step));
}

} // namespace vld
