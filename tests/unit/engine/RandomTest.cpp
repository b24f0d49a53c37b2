// The game's generator must be the reference MT19937.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "engine/Random.h"

TEST(RandomDeathTest, UnseededStartsWithTheReferenceSequenceOfSeed5489) {
    // Other tests use the generator first, so the check runs in a fresh copy of this program,
    // where nothing has seeded it yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool ok = RandomInt() == 3499211612u;
            for (int i = 2; i < 10000; ++i) {
                RandomInt();
            }
            ok = ok && RandomInt() == 4123659995u;  // the 10000th output
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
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
