// The game's generator must be the reference MT19937.
#include <gtest/gtest.h>

#include <random>

#include "engine/Random.h"

TEST(Random, UnseededStartsWithTheReferenceSequenceOfSeed5489) {
    // This must be the first use of the generator in the test program: no test seeds before it.
    EXPECT_EQ(RandomInt(), 3499211612u);
    for (int i = 2; i < 10000; ++i) {
        RandomInt();
    }
    EXPECT_EQ(RandomInt(), 4123659995u);  // the 10000th output
}

TEST(Random, SeededOutputsMatchTheReferenceGenerator) {
    for (uint32_t seed : {0u, 1u, 19650218u, 0xFFFFFFFFu}) {
        SeedRandom(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 2000; ++i) {
            ASSERT_EQ(RandomInt(), reference()) << "seed " << seed << " output " << i;
        }
    }
}

TEST(Random, RealStaysBelowOne) {
    // The scaling of the largest output gives (2^32 - 1) * 2^-32.
    EXPECT_LT(static_cast<double>(0xFFFFFFFFu) * (1.0 / 4294967296.0), 1.0);
    SeedRandom(7);
    for (int i = 0; i < 10000; ++i) {
        double r = RandomReal();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
    }
}
