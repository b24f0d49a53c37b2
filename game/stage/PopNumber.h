// A floating number over the stage (damage dealt or taken, experience gained).
#pragma once

#include <cstdint>

const int32_t kPopDamageDealt = 0;
const int32_t kPopDamageTaken = 1;
const int32_t kPopExp = 4;

struct PopNumber {
    int32_t value;
    int32_t type;
    int32_t timer;  // frames; 0 = free
    float position[3];
    float velocity[3];  // units per second
};
