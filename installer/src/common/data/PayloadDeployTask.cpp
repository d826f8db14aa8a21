/*
 * Runs deployPayload for a stored layout as a task, turning any std::exception into a warning.
 */
#include "common/data/PayloadDeployTask.h"

#include "common/data/OfflinePayload.h"
#include "common/system/Log.h"

#include <exception>

namespace vld {

// The layout is kept by value, so the task does not depend on the caller's copy outliving it.
PayloadDeployTask::PayloadDeployTask(PathLayout layoutToUse)
    : layout(std::move(layoutToUse))
{
}

TaskState PayloadDeployTask::doRun()
{
    try {
        deployPayload(layout);
    } catch (const std::exception& exception) {
        logWarningLine(L"Could not deploy the offline payload: ", exception.what());
    }
    return TaskState::Succeeded;
}

} // namespace vld
