// One effect in play: an instance of an effect type, moved and drawn by the type's script.
#pragma once

#include <cstdint>

class EffectData;

const int kEffectParams = 32;
const int kEffectParamNameSize = 24;

// Instance states: 0 runs, 1 is deleted by the stage after its Proc, any other value freezes it.
const int32_t kEffectRunning = 0;
const int32_t kEffectFinished = 1;

struct EffectInstance {
    int32_t state;
    int32_t counter;
    float pos[3];
    float ypr[3];
    char paramName[kEffectParams][kEffectParamNameSize];  // "" = free
    float paramValue[kEffectParams];
    EffectData* type;  // not owned
};
