// The clear bonuses of the stage tally, indexed by their bit in PlayerStatus::bonusBits.
#pragma once

#include <cstdint>

const int kResultBonuses = 24;

struct ResultBonus {
    char name[32];
    int32_t points;
};

extern const ResultBonus kResultBonusTable[kResultBonuses];
