#pragma once
// Runs the submitted tasks one after another on a queue of its own, keeps
// them listed until their `finished` fires on the main thread, and reports
// each failed one to the error handler (Recoverable), unless the task says
// that its owner reports it. Cancelled tasks are never reported.

#include "common/system/ErrorHandler.h"
#include "common/system/Event.h"
#include "common/system/TaskExecutor.h"
#include "common/system/TaskQueue.h"

namespace vld {

class BackgroundTaskExecutor : public TaskExecutor {
public:
    explicit BackgroundTaskExecutor(ptr<ErrorHandler> errorHandler);
    // Silences its listeners on tasks in flight, then stops and joins the queue.
    ~BackgroundTaskExecutor() override;

    // Listeners connected to the task before this call still find it listed.
    void submit(ptr<InstallerTask> task) override;
    // Cancels the queued tasks and waits for the step in progress; the
    // stopped tasks stay listed.
    void stop() override;
    const std::vector<ptr<InstallerTask>>& getTasks() const override { return tasks; }
    // The mean over the listed tasks; 0 when there are none.
    float getProgress() const override;

    const ptr<TaskQueue>& getTaskQueue() const { return queue; }

private:
    void onTaskFinished(Task& task);

    // Destroyed in reverse: listeners first, then the list, then the queue.
    ptr<ErrorHandler> errorHandler;
    ptr<TaskQueue> queue;
    std::vector<ptr<InstallerTask>> tasks;
    EventTokenProvider tokens;
};

} // namespace vld
