/*
 * Keeps one replaceable clock in a function-local static; animationMilliseconds calls it when it
 * is set and otherwise reads the steady clock in milliseconds.
 */
#include "common/ui/AnimationClock.h"

#include <chrono>

namespace vld {
namespace {

AnimationClock& currentClock()
{
    static AnimationClock clock;
    return clock;
}

} // namespace

std::uint64_t animationMilliseconds()
{
    // An empty function tests false here, which is how an empty clock falls back to the steady
    // clock.
    if (const AnimationClock& clock = currentClock())
        return clock();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

void setAnimationClock(AnimationClock clock)
{
    currentClock() = std::move(clock);
}

} // namespace vld
