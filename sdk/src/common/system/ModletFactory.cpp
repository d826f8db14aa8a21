/*
 * Holds the one factory behind a lock: the first get makes it, release drops the handle, and a
 * later get makes a fresh one.
 */
#include "common/system/ModletFactory.h"

#include <mutex>

namespace vld {

namespace {

std::recursive_mutex factoryMutex;
ptr<ModletFactory> factory;

} // namespace

ptr<ModletFactory> getModletFactory()
{
    std::lock_guard lock(factoryMutex);
    if (!factory)
        factory = makePtr<ModletFactory>();
    return factory;
}

void releaseModletFactory()
{
    std::lock_guard lock(factoryMutex);
    factory.reset();
}

} // namespace vld
