#pragma once
// A main-thread timer with a tick event, repeating or one-shot.
//
// Main thread only. Ticks arrive through the static window, so a timer needs
// it while running; a dead timer's pending tick is dropped.

#include "common/platform/AbstractCallback.h"
#include "common/system/Event.h"
#include "common/system/Ptr.h"

namespace vld {

struct TimerRecord;

class Timer {
public:
    Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer();

    // Ignored while running, new interval and mode included. A one-shot timer
    // stops itself on its first tick, after the handlers connected before start.
    void start(int intervalMs, bool repeat);
    // Does nothing while stopped.
    void stop();
    bool isRunning() const { return id != nullptr; }

    EventSlot<Timer&>& tick() { return onTick; }

private:
    class Mediator;

    // Dropped by stop, which silences the one-shot hook of the last start.
    EventTokenProvider tokens;
    Event<Timer&> onTick;
    ptr<AbstractCallback> mediator;
    TimerRecord* id = nullptr;
};

} // namespace vld
