#pragma once
// Shortens, for one test, the silence after which a transfer attempt fails,
// so that a stalling server is noticed within seconds.

#include "common/system/HTTPRequestTaskBase.h"

#include <chrono>

namespace vld::test {

class ShortStallTime {
public:
    ShortStallTime()
        : previous(transferStallTime())
    {
        setTransferStallTime(std::chrono::seconds(1));
    }
    ShortStallTime(const ShortStallTime&) = delete;
    ShortStallTime& operator=(const ShortStallTime&) = delete;
    ~ShortStallTime() { setTransferStallTime(previous); }

private:
    std::chrono::seconds previous;
};

} // namespace vld::test
