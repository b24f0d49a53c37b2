// The shot record of one effect instance slot: what a landed shot does to the agent it meets.
#pragma once

#include <cstdint>

struct BulletRecord {
    int32_t active;  // set by this frame's SetBulletInfo; cleared at the start of each effect update
    float pos[3];
    float dir[3];
    float knockBack;
    int32_t attack;
    int32_t sound;  // a stage sound slot 0 to 15, or -1 for none
};
