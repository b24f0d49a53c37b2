// The game's one random generator: MT19937 as in the reference implementation
// (init_genrand, genrand_int32), used by the game thread only.
#pragma once

#include <cstdint>

void SeedRandom(uint32_t seed);
uint32_t RandomInt();
// RandomInt() * 2^-32: 0 <= r < 1.
double RandomReal();
