/*
 * Tests the counted start and stop of the SDK's shared services, the heart beat's timing and the
 * modlet factory's single instance. The probe set in SetUp records each start or stop step by name
 * as it runs and throws at the step named by failingStep. Tests compare the recorded steps with
 * the two expected orders and check that a failed start undoes only what it began. servicesRunning
 * and servicesStopped ask the global getters instead of the steps, so they also catch a service
 * that was left behind.
 */
#include "common/services/ServiceStartup.h"

#include "common/platform/StaticWindow.h"
#include "common/system/HeartBeat.h"
#include "common/system/ModletFactory.h"
#include "common/system/PathLayout.h"
#include "common/system/SdkTaskQueues.h"
#include "common/system/Session.h"
#include "common/system/SocialPresetsApi.h"

#include "support/MainLoop.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace vld;
namespace fs = boost::filesystem;

namespace {

// The steps the first sdkInit runs, in order. The probe reports exactly these names.
const std::vector<std::string> startOrder = {
    "createStaticWindow",
    "createHeartBeat",
    "createSdkTaskQueues",
    "startFileWatcherService",
    "loadColors",
    "initGraphics",
    "getModletFactory",
    "createSessionSingleton",
    "initSocialPresetsApi",
    "initCurlGlobalState",
};

// The steps the last sdkShutdown runs. This is not startOrder reversed: for example, the session
// is released after the heart beat, and the static window goes near the end.
const std::vector<std::string> stopOrder = {
    "stopFileWatcherService",
    "releaseGraphicsCaches",
    "Resource::clearCache",
    "releaseModletFactory",
    "releaseSdkTaskQueues",
    "releaseHeartBeat",
    "releaseSessionSingleton",
    "shutdownSocialPresetsApi",
    "releaseStaticWindow",
    "releaseCurlGlobalState",
};

class ServiceStartupTest : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(PathLayout::get().dataFolder);
        // Each test starts without a session file, so a test's session comes only from what it
        // writes itself.
        fs::remove(sessionFilePath());
        // A step is recorded before it may throw, so the failing step itself appears in the list.
        detail::setServiceStepProbe([this](const char* step) {
            steps.emplace_back(step);
            if (failingStep == step)
                throw std::runtime_error("the step fails");
        });
    }

    void TearDown() override
    {
        // The probe captures this fixture, so it is removed before the fixture goes.
        detail::setServiceStepProbe({});
        // Runs whatever the services left queued on the main loop before the next test begins.
        test::pumpPending();
    }

    // The steps run since the last call.
    std::vector<std::string> takeSteps() { return std::exchange(steps, {}); }

    // True only when every service is present, including each of the sdkTaskQueueCount task
    // queues.
    static bool servicesRunning()
    {
        bool queues = true;
        for (std::size_t i = 0; i < sdkTaskQueueCount; ++i)
            queues = queues && getSdkTaskQueue(i);
        return getStaticWindow() && getHeartBeat() && queues && getSessionSingleton()
            && socialapi::getSocialPresetsApi();
    }

    static bool servicesStopped()
    {
        bool queues = true;
        for (std::size_t i = 0; i < sdkTaskQueueCount; ++i)
            queues = queues && !getSdkTaskQueue(i);
        return !getStaticWindow() && !getHeartBeat() && queues && !getSessionSingleton()
            && !socialapi::getSocialPresetsApi();
    }

    std::vector<std::string> steps;
    // The start step that throws, none when empty.
    std::string failingStep;
};

TEST_F(ServiceStartupTest, BalancedCallsStartOnceAndStopOnceInTheirOrders)
{
    // sdkInit returns how many calls are now open, and only the call that makes it 1 runs any
    // step.
    EXPECT_EQ(sdkInit(), 1);
    EXPECT_EQ(takeSteps(), startOrder);
    EXPECT_TRUE(servicesRunning());

    EXPECT_EQ(sdkInit(), 2);
    EXPECT_TRUE(takeSteps().empty());

    // Each shutdown balances one init, and the services stay until the count falls back to zero.
    sdkShutdown();
    EXPECT_TRUE(takeSteps().empty());
    EXPECT_TRUE(servicesRunning());

    sdkShutdown();
    EXPECT_EQ(takeSteps(), stopOrder);
    EXPECT_TRUE(servicesStopped());

    // A later pair starts everything anew.
    EXPECT_EQ(sdkInit(), 1);
    EXPECT_TRUE(servicesRunning());
    sdkShutdown();
    EXPECT_TRUE(servicesStopped());
}

TEST_F(ServiceStartupTest, AFailingStartStopsWhatItHadStartedAndLeavesNothingToBalance)
{
    // The session file the later successful start reads. It shows that the failed start left the
    // file usable.
    std::ofstream(sessionFilePath().string(), std::ios::binary) << R"({"id": "held", "users": ""})";
    failingStep = "createSessionSingleton";
    // The step's exception reaches the caller after the started steps are undone.
    EXPECT_THROW(sdkInit(), std::runtime_error);
    // The stop steps for services that never started are absent: releaseSessionSingleton,
    // shutdownSocialPresetsApi and releaseCurlGlobalState.
    EXPECT_EQ(takeSteps(),
        (std::vector<std::string> { "createStaticWindow", "createHeartBeat", "createSdkTaskQueues",
            "startFileWatcherService", "loadColors", "initGraphics", "getModletFactory", "createSessionSingleton",
            // Undone in the shut-down order, only what had started.
            "stopFileWatcherService", "releaseGraphicsCaches", "Resource::clearCache", "releaseModletFactory",
            "releaseSdkTaskQueues", "releaseHeartBeat", "releaseStaticWindow" }));
    EXPECT_TRUE(servicesStopped());

    // The fatal-error path's shut-down finds nothing open.
    sdkShutdown();
    // The failed sdkInit left the count at zero, so this extra shutdown runs no step.
    EXPECT_TRUE(takeSteps().empty());

    // With the probe passing again, the next start runs every step afresh. The session it loads
    // comes from the file written before the failure.
    failingStep.clear();
    EXPECT_EQ(sdkInit(), 1);
    EXPECT_EQ(takeSteps(), startOrder);
    EXPECT_EQ(getSessionSingleton()->getSessionId(), L"held");
    sdkShutdown();
}

TEST_F(ServiceStartupTest, TheCloudPresetSettingsFollowTheSessionWhileRunning)
{
    std::ofstream(sessionFilePath().string(), std::ios::binary) << R"({"id": "at-start", "users": ""})";
    sdkInit();
    EXPECT_EQ(socialapi::getSocialPresetsApi()->getSessionId(), L"at-start");
    ptr<Session> changed(new Session);
    changed->setSessionId(L"later");
    // update copies the changed session into the singleton, and the presets API reports the new id
    // without any call from the test.
    getSessionSingleton()->update(*changed);
    EXPECT_EQ(socialapi::getSocialPresetsApi()->getSessionId(), L"later");
    sdkShutdown();
}

struct TickCase {
    const char* name;
    std::uint64_t sinceLastBeat;
    bool beats;
};

class HeartBeatTick : public testing::TestWithParam<TickCase> { };

TEST_P(HeartBeatTick, BeatsOnlyWhenMoreThan300MsHavePassed)
{
    std::uint64_t now = 10'000;
    // The heart beat reads time only through this lambda, so the test moves the clock by changing
    // now.
    HeartBeat heartBeat([&now] { return now; });
    int beats = 0;
    ptr<int> keep = makePtr<int>();
    heartBeat.beat().connect(keep, [&beats] { ++beats; });

    now += GetParam().sinceLastBeat;
    heartBeat.tick();
    EXPECT_EQ(beats, GetParam().beats ? 1 : 0);
    // A tick that does not beat leaves the last beat at the construction time, 10000.
    EXPECT_EQ(heartBeat.getLastBeat(), GetParam().beats ? now : 10'000u);
}

// The gap must exceed 300 ms. A gap of exactly 300 does not beat, and 301 does.
INSTANTIATE_TEST_SUITE_P(Table, HeartBeatTick,
    testing::Values(TickCase { "soon", 100, false }, TickCase { "atTheGap", 300, false },
        TickCase { "pastTheGap", 301, true }, TickCase { "afterAStall", 5000, true }),
    [](const auto& info) { return info.param.name; });

TEST(ModletFactoryTest, ThreadsAskingAtOnceGetOneInstance)
{
    // Eight threads ask at the same moment, and every slot must hold the same pointer.
    std::vector<ptr<ModletFactory>> seen(8);
    std::vector<std::thread> threads;
    for (auto& slot : seen)
        threads.emplace_back([&slot] { slot = getModletFactory(); });
    for (auto& thread : threads)
        thread.join();
    for (const auto& factory : seen)
        EXPECT_EQ(factory, seen.front());
    releaseModletFactory();
    // After a release the next request builds a new instance. The second release frees that one
    // too, so no instance outlives the test.
    EXPECT_NE(getModletFactory(), seen.front());
    releaseModletFactory();
}

} // namespace
