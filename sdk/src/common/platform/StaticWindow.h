#pragma once
// The main thread's hidden mailbox: callbacks posted from any thread and timer
// ticks arrive on the main thread through it, served by the main loop.
//
// Everything handed to it is held weakly: a posted call or a tick whose owner
// has died is dropped without a call, and nothing fires once the window
// itself is gone.

#include "common/platform/AbstractCallback.h"
#include "common/system/Ptr.h"

#include <memory>

namespace vld {

// A running timer, owned by whoever set it until killTimer.
struct TimerRecord;

class StaticWindow {
public:
    StaticWindow(const StaticWindow&) = delete;
    StaticWindow& operator=(const StaticWindow&) = delete;
    ~StaticWindow();

    // Any thread. False, with a warning line, when there is no window to post to.
    static bool postCallback(const ptr<StaticWindow>& window, const ptr<AbstractCallback>& mediator);

    // Main thread. Fires the mediator every intervalMs until killTimer; a timer
    // set without a window never fires but still has to be killed.
    static TimerRecord* setTimer(const ptr<StaticWindow>& window, const ptr<AbstractCallback>& mediator,
                                 int intervalMs);
    // Main thread, also from inside the timer's own tick.
    static void killTimer(TimerRecord* record);

private:
    struct Native;
    explicit StaticWindow(std::unique_ptr<Native> native);
    friend void createStaticWindow();

    std::unique_ptr<Native> native;
};

// Service start-up and shut-down, on the thread that runs the main loop.
void createStaticWindow();
void releaseStaticWindow();
// Any thread; empty before start-up and after shut-down.
ptr<StaticWindow> getStaticWindow();

} // namespace vld
