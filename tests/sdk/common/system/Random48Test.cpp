/*
 * Checks a seeded 48-bit generator: the first draws from seed 0, the first draw from seed 1
 * against a value worked out from its stepped state, and that every draw stays in [0, bound).
 */
#include "common/system/Random48.h"

#include <gtest/gtest.h>

using namespace vld;

namespace {

TEST(Random48, KnownFirstDrawsFromSeedZero)
{
    EXPECT_EQ(Random48(0).nextInt(5), 0);
    EXPECT_EQ(Random48(0).nextInt(8), 0);
}

TEST(Random48, MatchesTheReferenceSequence)
{
    // The same constants as the classic 48-bit generator: seed 1 steps to 0x5DEECE678.
    Random48 generator(1);
    const std::int32_t expectedDraw = static_cast<std::int32_t>(0x5DEECE678ULL >> 17);
    // With the power-of-two bound 1 << 30, the draw is the stepped state shifted down 17 bits and
    // kept to its low 30 bits.
    EXPECT_EQ(generator.nextInt(1 << 30), expectedDraw & ((1 << 30) - 1));
}

TEST(Random48, StaysWithinTheBound)
{
    // The bounds mix one, small primes and 0x40000001, just above 2^30, each drawn 2000 times from
    // the all-ones seed.
    for (const std::int32_t bound : {1, 2, 3, 5, 7, 1000, 0x40000001}) {
        Random48 generator(0xFFFF'FFFF'FFFF'FFFFULL);
        for (int i = 0; i < 2000; ++i) {
            const std::int32_t value = generator.nextInt(bound);
            ASSERT_GE(value, 0);
            ASSERT_LT(value, bound);
        }
    }
}

} // namespace
