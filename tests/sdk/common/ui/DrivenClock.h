#pragma once
// Replaces the widgets' animation clock for one test; time moves only when told.

#include "common/ui/AnimationClock.h"

#include <cstdint>

namespace vld::test {

class DrivenClock {
public:
    explicit DrivenClock(std::uint64_t start = 1'000'000)
        : now(start)
    {
        setAnimationClock([this] { return now; });
    }
    DrivenClock(const DrivenClock&) = delete;
    DrivenClock& operator=(const DrivenClock&) = delete;
    ~DrivenClock() { setAnimationClock({}); }

    void advance(std::uint64_t milliseconds) { now += milliseconds; }
    std::uint64_t get() const { return now; }

private:
    std::uint64_t now;
};

} // namespace vld::test
