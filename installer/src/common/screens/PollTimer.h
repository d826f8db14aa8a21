#pragma once
// The wait between two session polls of the user screen: one tick after a
// delay. The screen's own waits on the main loop; tests hand the screen one
// that they fire themselves.
//
// Main thread only.

#include "common/system/Event.h"
#include "common/system/Ptr.h"

namespace vld {

class PollTimer {
public:
    PollTimer() = default;
    PollTimer(const PollTimer&) = delete;
    PollTimer& operator=(const PollTimer&) = delete;
    virtual ~PollTimer();

    // One tick after delayMs; ignored while a tick is awaited.
    virtual void start(int delayMs) = 0;

    EventSlot<>& tick() { return onTick; }

protected:
    Event<> onTick;
};

// Ticks through the main loop's timers.
ptr<PollTimer> makeMainLoopPollTimer();

} // namespace vld
