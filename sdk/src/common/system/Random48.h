#pragma once
// A 48-bit linear congruential generator: cheap, seedable and repeatable,
// for randomised back-off waits (not for anything secret).

#include <cstdint>

namespace vld {

class Random48 {
public:
    // The low 48 bits of the seed, taken as they are.
    explicit Random48(std::uint64_t seed);

    // 0 .. bound - 1 for a positive bound.
    std::int32_t nextInt(std::int32_t bound);

private:
    std::int32_t nextDraw();

    std::uint64_t state;
};

} // namespace vld
