/*
 * Queues each submitted task, keeps it in a list and listens for its end. When the task finishes,
 * the listener reports a failure unless the task reports its own, then drops the task from the
 * list, so progress covers only tasks whose end was not yet handled.
 */
#include "common/system/BackgroundTaskExecutor.h"

#include <algorithm>

namespace vld {

BackgroundTaskExecutor::BackgroundTaskExecutor(ptr<ErrorHandler> errorHandler)
    : errorHandler(std::move(errorHandler))
    , queue(makePtr<TaskQueue>(true, 1000))
{
}

BackgroundTaskExecutor::~BackgroundTaskExecutor() = default;

void BackgroundTaskExecutor::submit(ptr<InstallerTask> task)
{
    // The listener is connected before the task is queued, so no finish can happen before it is
    // listening. The token ties the listener to this executor's lifetime.
    task->finished.connect(tokens.getEventToken(), [this](Task& ended) { onTaskFinished(ended); });
    tasks.push_back(task);
    queue->add(std::move(task));
}

void BackgroundTaskExecutor::stop()
{
    queue->stop(false);
}

float BackgroundTaskExecutor::getProgress() const
{
    if (tasks.empty())
        return 0.0f;
    float sum = 0.0f;
    for (const ptr<InstallerTask>& task : tasks)
        sum += task->getProgress();
    return sum / static_cast<float>(tasks.size());
}

void BackgroundTaskExecutor::onTaskFinished(Task& task)
{
    const auto* installerTask = dynamic_cast<const InstallerTask*>(&task);
    const bool reportedByOwner = installerTask && installerTask->reportsOwnFailure();
    if (task.getState() == TaskState::Failed && !reportedByOwner)
        errorHandler->reportError(Severity::Recoverable, task.getError());
    // Tasks are matched by address. A task that is no longer listed is simply left alone.
    const auto entry = std::find_if(tasks.begin(), tasks.end(),
                                    [&task](const ptr<InstallerTask>& listed) { return listed.get() == &task; });
    if (entry != tasks.end())
        tasks.erase(entry);
}

} // namespace vld
