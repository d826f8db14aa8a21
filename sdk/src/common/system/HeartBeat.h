#pragma once
// A process-wide pulse on the main thread: every 500 ms, but never within
// 300 ms of the previous beat, so ticks that pile up after a stall give one
// beat. Made and released by the service start-up and shut-down.

#include "common/system/Event.h"
#include "common/system/Ptr.h"
#include "common/system/Timer.h"

#include <cstdint>
#include <functional>

namespace vld {

class HeartBeat {
public:
    // Milliseconds of a monotonic clock.
    using Clock = std::function<std::uint64_t()>;

    // Starts the 500 ms timer at once.
    explicit HeartBeat(Clock clock = steadyMilliseconds);
    HeartBeat(const HeartBeat&) = delete;
    HeartBeat& operator=(const HeartBeat&) = delete;

    // The timer's handler: beats when more than 300 ms have passed since the last beat.
    void tick();

    std::uint64_t getLastBeat() const { return lastBeat; }
    EventSlot<>& beat() { return onBeat; }

    static std::uint64_t steadyMilliseconds();

private:
    Event<> onBeat;
    Clock clock;
    Timer timer;
    EventTokenProvider tokens;
    std::uint64_t lastBeat;
};

// Main thread. Creating replaces a heartbeat that exists.
void createHeartBeat();
void releaseHeartBeat();
ptr<HeartBeat> getHeartBeat();

} // namespace vld
