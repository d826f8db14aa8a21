#pragma once
// Lets any thread ask for one firing of an event on the main thread.
//
// Requests made while one is pending merge into it, so a busy worker costs
// the main loop at most one queued call. The pending flag is cleared as the
// firing begins: a request made from then on, also from inside a handler,
// leads to another firing and is never lost.

#include "common/platform/AbstractCallback.h"
#include "common/system/Event.h"
#include "common/system/Ptr.h"

#include <atomic>
#include <cstdint>

namespace vld {

class ThreadCallback {
public:
    ThreadCallback();
    ThreadCallback(const ThreadCallback&) = delete;
    ThreadCallback& operator=(const ThreadCallback&) = delete;
    // A request still queued then fires nothing.
    ~ThreadCallback();

    // Any thread.
    void requestCallback();

    // Main thread: the owner's handlers.
    EventSlot<>& event() { return *onCallback; }

private:
    class Mediator;

    void clearPending();

    EventTokenProvider tokens;
    std::atomic<std::int32_t> pending{0};
    ptr<Event<>> onCallback;
    ptr<AbstractCallback> mediator;
};

} // namespace vld
