#include "common/system/Random48.h"

namespace vld {

namespace {
constexpr std::uint64_t mask48 = (std::uint64_t(1) << 48) - 1;
}

Random48::Random48(std::uint64_t seed)
    : state(seed & mask48)
{
}

std::int32_t Random48::nextDraw()
{
    state = (state * 0x5DEECE66DULL + 0xB) & mask48;
    return static_cast<std::int32_t>(state >> 17);
}

std::int32_t Random48::nextInt(std::int32_t bound)
{
    if ((bound & (bound - 1)) == 0)
        return nextDraw() & (bound - 1);
    for (;;) {
        const std::int32_t draw = nextDraw();
        const std::int32_t r = draw % bound;
        // Rejects the incomplete last block of the draw range, where the sum wraps below 0.
        if (static_cast<std::int64_t>(draw) - r + (bound - 1) <= INT32_MAX)
            return r;
    }
}

} // namespace vld
