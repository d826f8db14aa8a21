/*
 * Tests how nested MessageLoop runs end: quitAll ends the inner loop and then the outer one, quit
 * ends only its own loop, and a quitAll made while no loop runs ends the next run at once.
 * postOnce schedules each step as a one-shot glib idle callback, so each step runs inside
 * whichever loop is running at that time.
 */
#include "common/platform/MessageLoop.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <functional>

namespace vld {
namespace {

// Runs the function once from the loop that is running.
void postOnce(std::function<void()> function)
{
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            // G_SOURCE_REMOVE makes the callback run once; glib then calls the destroy function,
            // which deletes the heap-held std::function.
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(function)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

TEST(MessageLoopTest, QuitDuringANestedLoopEndsItAndThenTheOuterOne)
{
    MessageLoop outer;
    bool innerReturned = false;
    postOnce([&] {
        MessageLoop inner;
        postOnce([] { MessageLoop::quitAll(); });
        inner.run();
        innerReturned = true;
    });
    outer.run();
    EXPECT_TRUE(innerReturned);
    EXPECT_FALSE(outer.isRunning());
}

TEST(MessageLoopTest, QuitOfANestedLoopAloneLeavesTheOuterRunning)
{
    MessageLoop outer;
    bool outerStillRunning = false;
    postOnce([&] {
        MessageLoop inner;
        postOnce([&inner] { inner.quit(); });
        inner.run();
        outerStillRunning = outer.isRunning();
        outer.quit();
    });
    outer.run();
    EXPECT_TRUE(outerStillRunning);
}

TEST(MessageLoopTest, QuitRequestedBeforeAnyLoopEndsTheNextRunAtOnce)
{
    MessageLoop::quitAll();
    MessageLoop loop;
    loop.run();
    bool ran = false;
    postOnce([&] {
        ran = true;
        loop.quit();
    });
    // The request was used up by the first run.
    loop.run();
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace vld
