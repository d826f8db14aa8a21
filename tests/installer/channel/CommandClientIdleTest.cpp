// The command client's idle end, on a driven clock: the client runs on a
// thread of the test, which stands in for the installer on the other end.

#include "CommandChannelSupport.h"

#include "common/channel/CommandPipes.h"
#include "common/channel/RunCommandClient.h"
#include "common/platform/LocalSocket.h"
#include "common/platform/ProcessInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace vld;
using namespace vld::test;
using namespace std::chrono_literals;

namespace {

class CommandClientIdleTest : public testing::Test {
protected:
    void SetUp() override
    {
        pipes.setPeerCheck([](const PeerCredentials&) { return true; });
        openPipes(pipes, L"");
        const CommandClientIdentity parent { static_cast<std::int32_t>(currentProcessId()), LocalSocket::ownUserId() };
        client = std::thread([this, parent] {
            runCommandClient(pipes.getName(), parent, [this] {
                ++clockReads;
                return start + elapsed.load();
            });
            ended = true;
        });
    }

    void TearDown() override
    {
        if (!ended)
            pipes.writeMessage(formatRequest(99, { L"term" }));
        client.join();
    }

    // A request the client answers, so the answer shows it still serves. The
    // client notes the time of a request after its reply: the next reading of
    // the clock, which is awaited before the time may move on.
    bool answers(std::uint32_t id)
    {
        pipes.writeMessage(formatRequest(id, { L"frobnicate" }));
        std::wstring reply;
        if (!waitUntil([&] { return pipes.readMessage(reply); }) || reply.rfind(std::to_wstring(id) + L'\0', 0) != 0)
            return false;
        return readsClockAgain(1);
    }

    // The client has read the new time and, after its check, come round to read it again.
    bool advanceTo(std::chrono::seconds time)
    {
        elapsed = time;
        return readsClockAgain(2);
    }

    bool readsClockAgain(int times)
    {
        const int seen = clockReads;
        return waitUntil([&] { return clockReads >= seen + times; });
    }

    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::atomic<std::chrono::steady_clock::duration> elapsed { std::chrono::steady_clock::duration::zero() };
    std::atomic<bool> ended { false };
    std::atomic<int> clockReads { 0 };
    CommandPipes pipes;
    std::thread client;
};

TEST_F(CommandClientIdleTest, EndsAfterFifteenMinutesWithoutARequestCountedFromTheLastOne)
{
    ASSERT_TRUE(answers(1));
    ASSERT_TRUE(advanceTo(899s));
    ASSERT_TRUE(answers(2));
    // Almost thirty minutes since the start, but not fifteen since the last request.
    EXPECT_TRUE(advanceTo(1798s));
    EXPECT_FALSE(ended);
    ASSERT_TRUE(answers(3));

    elapsed = 1798s + 901s;
    EXPECT_TRUE(waitUntil([&] { return ended.load(); }));
    EXPECT_TRUE(logContains(L"Shutting down due to inactivity."));
}

} // namespace
