/*
 * Passes every other step straight to the wrapped executor and keeps content steps until
 * submitHeldBack appends them in arrival order.
 */
#include "common/engine/SharedContentLast.h"

#include "common/engine/PluginTask.h"

namespace vld {

SharedContentLast::SharedContentLast(ptr<TaskExecutor> executor)
    : executor(std::move(executor))
{
}

void SharedContentLast::submit(ptr<InstallerTask> task)
{
    // A task that is not a PluginTask is never held back.
    const auto* step = dynamic_cast<const PluginTask*>(task.get());
    if (step && step->putsSharedContent())
        heldBack.push_back(std::move(task));
    else
        executor->submit(std::move(task));
}

void SharedContentLast::submitHeldBack()
{
    std::vector<ptr<InstallerTask>> steps;
    steps.swap(heldBack);
    for (ptr<InstallerTask>& step : steps)
        executor->submit(std::move(step));
}

} // namespace vld
