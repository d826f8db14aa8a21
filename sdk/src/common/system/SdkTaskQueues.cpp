/*
 * Keeps five queues in one array. createSdkTaskQueues builds all of them before starting any,
 * starts the first three at once and sets the others to start themselves. releaseSdkTaskQueues
 * turns auto-start off before stop(true) and then drops every pointer, so getSdkTaskQueue returns
 * an empty pointer afterwards.
 */
#include "common/system/SdkTaskQueues.h"

#include <array>
#include <stdexcept>

namespace vld {

namespace {

constexpr std::size_t idlingQueues = 3;

std::array<ptr<TaskQueue>, sdkTaskQueueCount> queues;

} // namespace

void createSdkTaskQueues()
{
    for (std::size_t i = 0; i < sdkTaskQueueCount; ++i) {
        queues[i].reset();
        queues[i] = makePtr<TaskQueue>(false, i < idlingQueues ? 15 : 1000);
    }
    for (std::size_t i = 0; i < sdkTaskQueueCount; ++i) {
        if (i < idlingQueues)
            queues[i]->start();
        else
            queues[i]->setAutoStart(true);
    }
}

void releaseSdkTaskQueues()
{
    for (std::size_t i = 0; i < sdkTaskQueueCount; ++i) {
        if (!queues[i])
            continue;
        if (i >= idlingQueues)
            queues[i]->setAutoStart(false);
        queues[i]->stop(true);
    }
    for (ptr<TaskQueue>& queue : queues)
        queue.reset();
}

ptr<TaskQueue> getSdkTaskQueue(std::size_t index)
{
    if (index >= sdkTaskQueueCount)
        throw std::out_of_range("No such shared task queue");
    return queues[index];
}

} // namespace vld
