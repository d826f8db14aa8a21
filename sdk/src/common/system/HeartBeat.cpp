/*
 * Drives the process-wide heartbeat. A repeating 500 ms timer calls tick(), which emits beat only
 * when more than 300 ms have passed since the last beat. The clock is injectable, and the first
 * beat needs more than 300 ms after construction.
 */
#include "common/system/HeartBeat.h"

#include <chrono>

namespace vld {

namespace {

constexpr int beatIntervalMs = 500;
constexpr std::uint64_t minimumGapMs = 300;

ptr<HeartBeat> heartBeat;

} // namespace

std::uint64_t HeartBeat::steadyMilliseconds()
{
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

HeartBeat::HeartBeat(Clock clock)
    : clock(std::move(clock))
    , lastBeat(this->clock())
{
    timer.start(beatIntervalMs, true);
    // The token ties the connection to this object, so the handler stops when the heartbeat is
    // destroyed.
    timer.tick().then(tokens.getEventToken(), [this] { tick(); });
}

void HeartBeat::tick()
{
    // Example: with the last beat at 1000, a tick at 1200 does nothing and a tick at 1500 beats.
    if (lastBeat + minimumGapMs < clock()) {
        lastBeat = clock();
        onBeat.emit();
    }
}

void createHeartBeat()
{
    // The old heartbeat is destroyed, stopping its timer, before the new one starts its own.
    heartBeat.reset();
    heartBeat = makePtr<HeartBeat>();
}

void releaseHeartBeat()
{
    heartBeat.reset();
}

ptr<HeartBeat> getHeartBeat()
{
    return heartBeat;
}

} // namespace vld
