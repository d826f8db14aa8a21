/*
 * Checks that ThreadCallback turns requests from any thread into firings of its event on the main
 * loop, which it reaches by posting to the static window. Requests made before the loop runs merge
 * into one firing. A request during or after a firing fires again. Destroying the callback or the
 * window drops a queued request. A failed post is logged and leaves the next request free to try
 * again.
 */
#include "common/system/ThreadCallback.h"

#include "common/platform/StaticWindow.h"
#include "common/system/Log.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace vld;
using vld::test::pumpPending;
using vld::test::pumpUntil;

namespace {

class ThreadCallbackTest : public testing::Test {
protected:
    void countFirings(ThreadCallback& callback)
    {
        // then() attaches a handler that takes no arguments, tied to the fixture's token.
        callback.event().then(token, [this] { ++firings; });
    }

    vld::test::StaticWindowScope window;
    ptr<int> token = makePtr<int>();
    int firings = 0;
};

TEST_F(ThreadCallbackTest, RequestsFromAWorkerBeforeTheLoopRunsFireOnce)
{
    ThreadCallback callback;
    countFirings(callback);
    // Ten requests from another thread before any pumping must merge into a single firing.
    std::thread worker([&callback] {
        for (int i = 0; i < 10; ++i)
            callback.requestCallback();
    });
    worker.join();
    pumpPending();
    EXPECT_EQ(firings, 1);
}

TEST_F(ThreadCallbackTest, RequestFromInsideTheHandlerFiresAgain)
{
    ThreadCallback callback;
    // A request made inside the handler leads to a second firing. The pumpPending below shows that
    // no third one follows.
    callback.event().then(token, [&] {
        if (++firings == 1)
            callback.requestCallback();
    });
    callback.requestCallback();
    ASSERT_TRUE(pumpUntil([&] { return firings == 2; }));
    pumpPending();
    EXPECT_EQ(firings, 2);
}

TEST_F(ThreadCallbackTest, RequestAfterAFiringFiresAgain)
{
    ThreadCallback callback;
    countFirings(callback);
    callback.requestCallback();
    ASSERT_TRUE(pumpUntil([&] { return firings == 1; }));
    // A request from another thread after the first firing is not merged into it.
    std::thread([&callback] { callback.requestCallback(); }).join();
    ASSERT_TRUE(pumpUntil([&] { return firings == 2; }));
}

TEST_F(ThreadCallbackTest, DestroyedCallbackWithAQueuedRequestFiresNothing)
{
    auto callback = std::make_unique<ThreadCallback>();
    countFirings(*callback);
    callback->requestCallback();
    // Destroying the callback with a message already posted must leave that message firing
    // nothing.
    callback.reset();
    pumpPending();
    EXPECT_EQ(firings, 0);
}

TEST_F(ThreadCallbackTest, QueuedRequestIsDroppedOnceTheWindowIsGone)
{
    ThreadCallback callback;
    countFirings(callback);
    callback.requestCallback();
    // Without the window, the posted request never reaches a handler.
    releaseStaticWindow();
    pumpPending();
    EXPECT_EQ(firings, 0);
}

TEST_F(ThreadCallbackTest, FailedPostIsLoggedAndTheNextRequestTriesAgain)
{
    std::vector<std::wstring> warnings;
    // Collects the log entries at level 1, which this test treats as warnings.
    logEvent().connect(token, [&](int level, const wchar_t* text) {
        if (level == 1)
            warnings.emplace_back(text);
    });
    ThreadCallback callback;
    countFirings(callback);
    releaseStaticWindow();
    // With the window gone, the post fails. The failure is logged as two warnings: the
    // PostMessageW error with a reason appended, then a line from requestCallback.
    callback.requestCallback();
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_TRUE(warnings[0].starts_with(L"PostMessageW failed: ")) << warnings[0];
    EXPECT_GT(warnings[0].size(), std::wstring(L"PostMessageW failed: ").size());
    EXPECT_EQ(warnings[1], L"ThreadCallback requestCallback failed.");

    // After the window is recreated, the next request posts and fires, so the failed attempt did
    // not leave the callback marked as already requested.
    createStaticWindow();
    callback.requestCallback();
    ASSERT_TRUE(pumpUntil([&] { return firings == 1; }));
}

} // namespace
