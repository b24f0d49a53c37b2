// One record of the weapon table ("Status\Weapon.txt"): names, help text and the shot values.
#pragma once

#include <cstdint>

const int kStatusNameSize = 48;  // names: 47 bytes and the terminator
const int kStatusHelpSize = 96;  // help texts: 95 bytes and the terminator

struct WeaponStatus {
    char NAME[kStatusNameSize];
    char NAME2[kStatusNameSize];
    char NAMEEX[kStatusNameSize];
    char HELP[kStatusHelpSize];
    float INITVEL;
    int32_t ATTACK;
    int32_t MP;
    int32_t LIFE;
};

static_assert(sizeof(WeaponStatus) == 256, "WeaponStatus keeps the table's record size");
