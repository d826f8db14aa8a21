/*
 * Works out the value from the animation clock each time it is read, so nothing has to step it per
 * frame. retarget starts the next straight move from the value reached at that moment.
 */
#include "common/screens/LinearFade.h"

#include "common/ui/AnimationClock.h"

#include <algorithm>

namespace vld {

namespace {

float elapsedSeconds(std::uint64_t start)
{
    // The clock difference is read as signed, so a start later than now gives negative seconds,
    // and value() clamps that to no progress.
    return static_cast<float>(static_cast<std::int64_t>(animationMilliseconds() - start)) / 1000.0f;
}

} // namespace

LinearFade::LinearFade(float value)
    : from(value)
    , to(value)
    , start(animationMilliseconds())
{
}

float LinearFade::value() const
{
    const float progress = duration > 0 ? std::clamp(elapsedSeconds(start) / duration, 0.0f, 1.0f) : 1.0f;
    return from + (to - from) * progress;
}

bool LinearFade::isRunning() const
{
    return duration > 0 && elapsedSeconds(start) < duration;
}

void LinearFade::retarget(float target, float seconds)
{
    from = value();
    to = target;
    duration = seconds;
    start = animationMilliseconds();
}

} // namespace vld
