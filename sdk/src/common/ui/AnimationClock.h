#pragma once
// The millisecond tick count that animated widgets (scrolling, fades,
// expansion, caret blink) compute their state from. It is the steady clock
// unless replaced, which tests do to drive animations frame by frame.
//
// Main thread only.

#include <cstdint>
#include <functional>

namespace vld {

using AnimationClock = std::function<std::uint64_t()>;

std::uint64_t animationMilliseconds();
// Replaces the clock for every widget; an empty function restores the steady clock.
void setAnimationClock(AnimationClock clock);

} // namespace vld
