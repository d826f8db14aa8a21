/*
 * These tests fix Event's listener rules. Listeners are tied to an owner token and run in
 * connection order. A connection or disconnection made during emit takes effect without disturbing
 * that emit, and a listener whose token has expired is skipped and pruned. The tests also cover
 * nested emits, exceptions thrown from handlers, owners derived from SharedFromRaw that connect
 * with a raw this, and EventTokenProvider tokens that stop their listeners when the provider is
 * destroyed.
 */
#include "common/system/Event.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace vld;

namespace {

struct Recorder {
    std::vector<std::string> calls;
};

TEST(Event, EmitWithoutListenersStaysClean)
{
    Event<int> event;
    event.emit(1);
    // With nothing to prune, emit leaves no pending cleanup.
    EXPECT_FALSE(event.isDirty());
    EXPECT_EQ(event.listenerCount(), 0u);
}

TEST(Event, ListenersRunInConnectionOrderWithArguments)
{
    Event<int, const std::string&> event;
    Recorder recorder;
    auto token = makePtr<int>();
    event.connect(token, [&](int n, const std::string& s) { recorder.calls.push_back("a" + std::to_string(n) + s); });
    event.connect(token, [&](int n, const std::string& s) { recorder.calls.push_back("b" + std::to_string(n) + s); });
    event.emit(7, "x");
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"a7x", "b7x"}));
}

TEST(Event, ListenerConnectedDuringEmitWaitsForTheNextEmit)
{
    Event<> event;
    Recorder recorder;
    auto token = makePtr<int>();
    bool connected = false;
    // The flag makes the first call add B only once; B then runs on the second emit, after A,
    // which gives "A", "A", "B".
    event.then(token, [&] {
        recorder.calls.push_back("A");
        if (!connected) {
            connected = true;
            event.then(token, [&] { recorder.calls.push_back("B"); });
        }
    });
    event.emit();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"A"}));
    event.emit();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"A", "A", "B"}));
}

TEST(Event, ListenerDisconnectedDuringEmitIsNotCalledAndIsGoneAfterwards)
{
    Event<> event;
    Recorder recorder;
    auto tokenA = makePtr<int>();
    auto tokenB = makePtr<int>();
    // A removes B before B's turn, so B never runs and is gone once the emit finishes.
    event.then(tokenA, [&] {
        recorder.calls.push_back("A");
        event.disconnect(tokenB);
    });
    event.then(tokenB, [&] { recorder.calls.push_back("B"); });
    event.emit();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"A"}));
    EXPECT_EQ(event.listenerCount(), 1u);
}

TEST(Event, NestedEmitCallsEveryLiveListenerAgainAndCleansUpOnce)
{
    Event<int> event;
    Recorder recorder;
    auto token = makePtr<int>();
    auto late = makePtr<int>();
    // The listener connected inside the outer emit is not called by the nested emit either. The
    // trace A0, A1, B1, B0 shows the nested emit running both original listeners before the outer
    // one resumes with B. The late listener is still kept, which gives three listeners.
    event.connect(token, [&](int depth) {
        recorder.calls.push_back("A" + std::to_string(depth));
        if (depth == 0) {
            event.then(late, [&] { recorder.calls.push_back("late"); });
            event.emit(1);
        }
    });
    event.connect(token, [&](int depth) { recorder.calls.push_back("B" + std::to_string(depth)); });
    event.emit(0);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"A0", "A1", "B1", "B0"}));
    EXPECT_EQ(event.listenerCount(), 3u);
    EXPECT_FALSE(event.isDirty());
}

TEST(Event, ExpiredListenerIsSkippedAndErasedByThatEmit)
{
    Event<> event;
    Recorder recorder;
    auto token = makePtr<int>();
    event.then(token, [&] { recorder.calls.push_back("dead"); });
    // The token dies before emit, so that same emit skips the listener and erases it.
    token.reset();
    event.emit();
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(event.listenerCount(), 0u);
}

class Listener : public SharedFromRaw {
public:
    explicit Listener(Event<int>& event, std::vector<int>& heard)
        : heard(heard)
    {
        // It connects with the raw this. After the owning ptr is reset, the event no longer
        // reaches it, so emit(2) is not heard.
        event.then(this, &Listener::onValue);
    }
    void onValue(int value) { heard.push_back(value); }

private:
    std::vector<int>& heard;
};

TEST(Event, OwnerConnectingInItsConstructorHearsUntilReleased)
{
    Event<int> event;
    std::vector<int> heard;
    auto listener = ptr<Listener>(new Listener(event, heard));
    event.emit(1);
    listener.reset();
    event.emit(2);
    EXPECT_EQ(heard, std::vector<int>{1});
}

class Silent : public SharedFromRaw {
public:
    int count = 0;
    void ping() { ++count; }
};

TEST(Event, MemberWithoutArgumentsDropsTheEventArguments)
{
    Event<int, int> event;
    auto silent = ptr<Silent>(new Silent);
    // ping takes no arguments, so the event's two ints are dropped.
    event.then(silent.get(), &Silent::ping);
    event.emit(1, 2);
    EXPECT_EQ(silent->count, 1);
}

TEST(Event, DisconnectWithUnknownTokenRemovesOnlyDeadListeners)
{
    Event<> event;
    auto alive = makePtr<int>();
    auto dead = makePtr<int>();
    event.then(alive, [] {});
    event.then(dead, [] {});
    dead.reset();
    // A fresh token matches no listener, yet the call still prunes the expired one, taking the
    // count from 2 to 1.
    event.disconnect(makePtr<int>());
    EXPECT_EQ(event.listenerCount(), 1u);
}

TEST(Event, ThrowingHandlerLeavesTheEventUsable)
{
    Event<> event;
    auto token = makePtr<int>();
    int calls = 0;
    bool shouldThrow = true;
    event.then(token, [&] {
        ++calls;
        if (shouldThrow)
            throw std::runtime_error("boom");
    });
    event.then(token, [&] { ++calls; });
    // The exception leaves emit before the second handler runs. The next emit runs both, so calls
    // goes from 1 to 3.
    EXPECT_THROW(event.emit(), std::runtime_error);
    EXPECT_EQ(calls, 1);
    shouldThrow = false;
    event.emit();
    EXPECT_EQ(calls, 3);
}

TEST(EventTokenProvider, HandsOutOneTokenAndSilencesListenersWhenDestroyed)
{
    Event<> event;
    int calls = 0;
    {
        EventTokenProvider provider;
        // Each call returns the same token, and the listener tied to it goes silent when the
        // provider goes out of scope.
        EXPECT_EQ(provider.getEventToken(), provider.getEventToken());
        event.then(provider.getEventToken(), [&] { ++calls; });
        event.emit();
    }
    event.emit();
    EXPECT_EQ(calls, 1);
}

} // namespace
