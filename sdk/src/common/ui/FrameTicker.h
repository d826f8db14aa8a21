#pragma once
// Drives the animation frames of every window from one shared tick, passing
// each window the seconds since the previous tick. The main-thread timer
// calls tick() every intervalMs while hasWindows() is true; tests call it by
// hand with an injected clock.

#include "common/system/Event.h"
#include "common/system/Ptr.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vld {

class UIWindow;

class FrameTicker {
public:
    // Milliseconds of a monotonic clock.
    using Clock = std::function<std::uint64_t()>;

    static constexpr int intervalMs = 15;

    explicit FrameTicker(Clock clock);
    FrameTicker(const FrameTicker&) = delete;
    FrameTicker& operator=(const FrameTicker&) = delete;

    // The process-wide ticker on the steady clock.
    static FrameTicker& shared();

    void addWindow(const ptr<UIWindow>& window);
    void removeWindow(const UIWindow& window);
    // Whether the timer must run: some window is still alive.
    bool hasWindows();
    // One frame for every live window.
    void tick();

    std::uint64_t now() const { return clock(); }

    // Fired when the first window arrives and after the last one went: start or stop the timer.
    Event<bool> runningChanged;

private:
    void prune();

    Clock clock;
    std::vector<weakPtr<UIWindow>> windows;
    std::uint64_t lastTick = 0;
    bool running = false;
};

} // namespace vld
