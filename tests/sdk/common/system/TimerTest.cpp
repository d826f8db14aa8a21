#include "common/system/Timer.h"

#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vld;
using vld::test::pumpUntil;

namespace {

class TimerTest : public testing::Test {
protected:
    // Lets the loop run until a slower reference timer has ticked, so that a
    // timer that should have fallen silent had every chance to tick again.
    void runPast(int referenceMs)
    {
        Timer reference;
        bool ticked = false;
        reference.tick().then(token, [&] { ticked = true; });
        reference.start(referenceMs, false);
        ASSERT_TRUE(pumpUntil([&] { return ticked; }));
    }

    vld::test::StaticWindowScope window;
    ptr<int> token = makePtr<int>();
    int ticks = 0;
};

TEST_F(TimerTest, OneShotTicksOnceAndEndsStopped)
{
    Timer timer;
    timer.tick().connect(token, [&](Timer& ticking) {
        ++ticks;
        EXPECT_EQ(&ticking, &timer);
        // Still running at this point: ignored.
        ticking.start(5, true);
    });
    timer.start(5, false);
    EXPECT_TRUE(timer.isRunning());
    ASSERT_TRUE(pumpUntil([&] { return ticks == 1; }));
    EXPECT_FALSE(timer.isRunning());
    runPast(60);
    EXPECT_EQ(ticks, 1);
}

TEST_F(TimerTest, OneShotCanBeStartedAgainAfterItsTick)
{
    Timer timer;
    timer.tick().then(token, [&] { ++ticks; });
    timer.start(5, false);
    ASSERT_TRUE(pumpUntil([&] { return ticks == 1; }));
    timer.start(5, false);
    ASSERT_TRUE(pumpUntil([&] { return ticks == 2; }));
    EXPECT_FALSE(timer.isRunning());
}

TEST_F(TimerTest, RepeatingKeepsTickingUntilStopped)
{
    Timer timer;
    timer.tick().then(token, [&] { ++ticks; });
    timer.start(5, true);
    // A second start changes nothing: with it, the timer would tick once in a minute.
    timer.start(60000, false);
    ASSERT_TRUE(pumpUntil([&] { return ticks >= 3; }));
    EXPECT_TRUE(timer.isRunning());
    timer.stop();
    timer.stop();
    EXPECT_FALSE(timer.isRunning());
    const int ticksWhenStopped = ticks;
    runPast(60);
    EXPECT_EQ(ticks, ticksWhenStopped);
}

TEST_F(TimerTest, DestroyedTimerNeverTicks)
{
    auto timer = std::make_unique<Timer>();
    timer->tick().then(token, [&] { ++ticks; });
    timer->start(5, true);
    timer.reset();
    runPast(60);
    EXPECT_EQ(ticks, 0);
}

TEST_F(TimerTest, TimerStartedWithoutTheWindowStaysSilentAndStops)
{
    releaseStaticWindow();
    Timer timer;
    timer.tick().then(token, [&] { ++ticks; });
    timer.start(5, true);
    EXPECT_TRUE(timer.isRunning());
    timer.stop();
    EXPECT_FALSE(timer.isRunning());
    EXPECT_EQ(ticks, 0);
}

} // namespace
