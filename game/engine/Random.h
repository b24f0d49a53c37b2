// The game's one random generator: MT19937 as in the reference implementation
// (init_genrand, genrand_int32), used by the game thread only.
#pragma once

#include <cstddef>
#include <cstdint>

void SeedRandom(uint32_t seed);
uint32_t RandomInt();
// RandomInt() * 2^-32: 0 <= r < 1.
double RandomReal();
// Test hook: the next RandomInt calls return these values in order, then the generator goes on
// where it was. An empty list ends a replay.
void ReplayRandomInts(const uint32_t* values, size_t count);
