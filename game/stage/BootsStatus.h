// One record of the boots table ("Status\Boots.txt"): name, help text and the movement values
// the heroine's script reads.
#pragma once

#include <cstdint>

#include "stage/WeaponStatus.h"

struct BootsStatus {
    char NAME[kStatusNameSize];
    char HELP[kStatusHelpSize];
    float WALK;
    float RUN;
    float JUMP;
    float BOOST;
    float FLOW;
    float EDFLOW;
    float QBOOST;
    int32_t MPBOOST;
    int32_t MPQB;
    int32_t COUNT;
};

static_assert(sizeof(BootsStatus) == 184, "BootsStatus keeps the table's record size");
