// MT19937.
#include "engine/Random.h"

#include <vector>

namespace {

// Produces random numbers from a table of 624 words. SeedRandom fills the table; RandomInt hands
// out its words in turn, scrambling each, and renews the whole table when they are used up. Values
// set by ReplayRandomInts come first and leave the table alone. This state is global and has no
// lock.
const int kN = 624;
const int kM = 397;
const uint32_t kMatrixA = 0x9908b0dfu;
const uint32_t kUpperMask = 0x80000000u;
const uint32_t kLowerMask = 0x7fffffffu;

uint32_t gState[kN];
int gIndex = kN + 1;  // not seeded yet

}  // namespace

void SeedRandom(uint32_t seed) {
    gState[0] = seed;
    // gIndex is the loop counter and ends at kN, which makes the next generated number renew the
    // table first.
    for (gIndex = 1; gIndex < kN; ++gIndex) {
        uint32_t prev = gState[gIndex - 1];
        gState[gIndex] = 1812433253u * (prev ^ (prev >> 30)) + static_cast<uint32_t>(gIndex);
    }
}

namespace {
std::vector<uint32_t> gReplay;
size_t gReplayNext = 0;
}  // namespace

void ReplayRandomInts(const uint32_t* values, size_t count) {
    gReplay.assign(values, values + (values ? count : 0));
    gReplayNext = 0;
}

uint32_t RandomInt() {
    if (gReplayNext < gReplay.size())
        return gReplay[gReplayNext++];
    static const uint32_t mag01[2] = {0u, kMatrixA};
    if (gIndex >= kN) {
        if (gIndex == kN + 1) {
            SeedRandom(5489u);
        }
        int k = 0;
        for (; k < kN - kM; ++k) {
            uint32_t y = (gState[k] & kUpperMask) | (gState[k + 1] & kLowerMask);
            gState[k] = gState[k + kM] ^ (y >> 1) ^ mag01[y & 1u];
        }
        // From k = 227 on, k + 397 would pass the end, so the index wraps: word 227 uses word 0,
        // which is already renewed.
        for (; k < kN - 1; ++k) {
            uint32_t y = (gState[k] & kUpperMask) | (gState[k + 1] & kLowerMask);
            gState[k] = gState[k + (kM - kN)] ^ (y >> 1) ^ mag01[y & 1u];
        }
        uint32_t y = (gState[kN - 1] & kUpperMask) | (gState[0] & kLowerMask);
        gState[kN - 1] = gState[kM - 1] ^ (y >> 1) ^ mag01[y & 1u];
        gIndex = 0;
    }
    uint32_t y = gState[gIndex++];
    y ^= (y >> 11);
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= (y >> 18);
    return y;
}

double RandomReal() {
    return static_cast<double>(RandomInt()) * (1.0 / 4294967296.0);
}
