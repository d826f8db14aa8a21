#pragma once
// A value that moves in a straight line from one number to another over a
// duration, measured on the animation clock. Retargeting starts the next
// move from wherever the value stands, so a change in the middle of a fade
// never jumps. Screens use it for small state animations that they apply
// themselves on each animation frame.

#include <cstdint>

namespace vld {

class LinearFade {
public:
    // Rests at the value, starting now.
    explicit LinearFade(float value = 0);

    float value() const;
    // A duration of 0 or less reaches the target at once.
    bool isRunning() const;
    float getTarget() const { return to; }

    // From the value reached now to the target over the duration in seconds.
    void retarget(float target, float seconds);

private:
    float from;
    float to;
    float duration = 0;
    std::uint64_t start;
};

} // namespace vld
