/*
 * Starts and stops the process-wide services under a count of open sdkInit calls. The start table
 * runs in its own order, and each service is marked in a bitset once its step returns. The stop
 * table runs in a different order and only for marked services, so a start-up that throws undoes
 * just what it reached. One recursive mutex guards the count, the bitset and the probe.
 */
#include "common/services/ServiceStartup.h"

#include "common/platform/StaticWindow.h"
#include "common/system/CurlGlobalState.h"
#include "common/system/FileWatcher.h"
#include "common/system/HeartBeat.h"
#include "common/system/ModletFactory.h"
#include "common/system/SdkTaskQueues.h"
#include "common/system/Session.h"
#include "common/system/SocialPresetsApi.h"
#include "common/ui/GraphicsCaches.h"
#include "common/ui/Resource.h"
#include "common/ui/ThemeColors.h"

#include <bitset>
#include <mutex>

// There is no timer period to raise and no run-time error mode to redirect on
// Linux: timers are as fine as the main loop asks for, and the run-time
// library writes its messages to standard error anyway.

namespace vld {

namespace {

enum class Service {
    StaticWindow,
    HeartBeat,
    TaskQueues,
    FileWatching,
    Colors,
    Graphics,
    Modlets,
    Session,
    CloudPresets,
    Curl,
    Count
};

// name is what the probe is told; service is the bit that this step sets on start and tests on
// stop.
struct Step {
    const char* name;
    Service service;
    void (*run)();
};

const Step startSteps[] = {
    { "createStaticWindow", Service::StaticWindow, &createStaticWindow },
    { "createHeartBeat", Service::HeartBeat, &createHeartBeat },
    { "createSdkTaskQueues", Service::TaskQueues, &createSdkTaskQueues },
    { "startFileWatcherService", Service::FileWatching, &startFileWatcherService },
    { "loadColors", Service::Colors, &loadColors },
    { "initGraphics", Service::Graphics, [] { initGraphics(); } },
    { "getModletFactory", Service::Modlets, [] { getModletFactory(); } },
    { "createSessionSingleton", Service::Session, &createSessionSingleton },
    { "initSocialPresetsApi", Service::CloudPresets, &socialapi::initSocialPresetsApi },
    { "initCurlGlobalState", Service::Curl, &initCurlGlobalState },
};

// Each step runs only when its service was started.
const Step stopSteps[] = {
    { "stopFileWatcherService", Service::FileWatching, &stopFileWatcherService },
    { "releaseGraphicsCaches", Service::Graphics, &releaseGraphicsCaches },
    { "Resource::clearCache", Service::Graphics, &Resource::clearCache },
    { "releaseModletFactory", Service::Modlets, &releaseModletFactory },
    { "releaseSdkTaskQueues", Service::TaskQueues, &releaseSdkTaskQueues },
    { "releaseHeartBeat", Service::HeartBeat, &releaseHeartBeat },
    { "releaseSessionSingleton", Service::Session, &releaseSessionSingleton },
    { "shutdownSocialPresetsApi", Service::CloudPresets, &socialapi::shutdownSocialPresetsApi },
    { "releaseStaticWindow", Service::StaticWindow, &releaseStaticWindow },
    { "releaseCurlGlobalState", Service::Curl, &releaseCurlGlobalState },
};

std::recursive_mutex sdkInitMutex;
std::int64_t sdkInitCount = 0;
// One bit per Service. Both Graphics stop steps, releaseGraphicsCaches and Resource::clearCache,
// test the same bit.
std::bitset<static_cast<std::size_t>(Service::Count)> started;
std::function<void(const char*)> stepProbe;

void runStep(const Step& step)
{
    if (stepProbe)
        stepProbe(step.name);
    step.run();
}

void stopServices()
{
    for (const Step& step : stopSteps) {
        if (started.test(static_cast<std::size_t>(step.service)))
            runStep(step);
    }
    // Cleared so that the next first sdkInit starts from nothing marked.
    started.reset();
}

void startServices()
{
    try {
        for (const Step& step : startSteps) {
            runStep(step);
            // Set only after run returns, so a step that throws is not itself stopped. If
            // loadColors throws, the bits for StaticWindow, HeartBeat, TaskQueues and FileWatching
            // are set, and stopping runs stopFileWatcherService, releaseSdkTaskQueues,
            // releaseHeartBeat and releaseStaticWindow in that order.
            started.set(static_cast<std::size_t>(step.service));
        }
    } catch (...) {
        stopServices();
        throw;
    }
}

} // namespace

std::int32_t sdkInit()
{
    std::lock_guard lock(sdkInitMutex);
    if (sdkInitCount == 0)
        startServices();
    // Counted only after startServices returns: a throw leaves the count at 0, so the next sdkInit
    // tries the whole start-up again.
    return static_cast<std::int32_t>(++sdkInitCount);
}

void sdkShutdown()
{
    std::lock_guard lock(sdkInitMutex);
    // Keeps an unbalanced call from driving the count below zero.
    if (sdkInitCount == 0)
        return;
    if (--sdkInitCount == 0)
        stopServices();
}

namespace detail {

void setServiceStepProbe(std::function<void(const char* step)> probe)
{
    std::lock_guard lock(sdkInitMutex);
    stepProbe = std::move(probe);
}

} // namespace detail

} // namespace vld
