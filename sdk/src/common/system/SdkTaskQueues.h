#pragma once
// Five process-wide task queues that the service start-up keeps ready: the
// first three with a worker idling in 15 ms sleeps, the last two starting
// their worker when work arrives.

#include "common/system/Ptr.h"
#include "common/system/TaskQueue.h"

#include <cstddef>

namespace vld {

inline constexpr std::size_t sdkTaskQueueCount = 5;

// Creating replaces queues that exist; releasing stops each queue, dropping
// what it holds, and joins its worker.
void createSdkTaskQueues();
void releaseSdkTaskQueues();
// Index 0 to 4; empty outside the service lifetime.
ptr<TaskQueue> getSdkTaskQueue(std::size_t index);

} // namespace vld
