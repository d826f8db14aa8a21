/*
 * fail stores the error before logging because the warning text is read back through getError.
 */
#include "common/engine/PluginTask.h"

#include "common/system/Log.h"

namespace vld {

TaskState PluginTask::fail(Error error)
{
    setError(std::move(error));
    logWarning(getError().toString().c_str());
    return TaskState::Failed;
}

} // namespace vld
