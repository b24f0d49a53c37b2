// Effect spawning and instance parameters.
#include "stage/effect/SpawnEffect.h"

#include <cstring>

#include "engine/App.h"
#include "platform/os/AsciiText.h"
#include "stage/MainPhase.h"
#include "stage/effect/EffectData.h"
#include "stage/effect/EffectInstance.h"

// Starts effects and keeps their named numbers. SpawnEffect matches the upper-cased name against
// the stage's types and fills the first empty instance slot, whose number is the result. The
// parameter functions all look names up through FindParam, where an entry with an empty name
// counts as free.
int32_t SpawnEffect(const char* typeName, float x, float y, float z, float yaw, float pitch, float roll) {
    MainPhase* stage = gApp ? gApp->mainPhase : nullptr;
    if (!stage || !typeName || strnlen(typeName, kSpawnNameSize) >= static_cast<size_t>(kSpawnNameSize))
        return -1;
    char upper[kSpawnNameSize];
    // The length check above leaves room for the name and its ending zero.
    std::strcpy(upper, typeName);
    os::AsciiUpper(upper);
    EffectData* type = nullptr;
    for (EffectData* candidate : stage->effectTypes) {
        if (candidate && std::strcmp(candidate->name, upper) == 0) {
            type = candidate;
            break;
        }
    }
    if (!type)
        return -1;
    for (int32_t slot = 0; slot < kEffectInstances; ++slot) {
        if (stage->effectInstances[slot])
            continue;
        // The braces zero the instance, so its counter starts at 0 and all parameter entries are
        // free.
        EffectInstance* instance = new EffectInstance{};
        instance->state = kEffectRunning;
        instance->pos[0] = x;
        instance->pos[1] = y;
        instance->pos[2] = z;
        instance->ypr[0] = yaw;
        instance->ypr[1] = pitch;
        instance->ypr[2] = roll;
        instance->type = type;
        stage->effectInstances[slot] = instance;
        return slot;
    }
    return -1;
}

namespace {

int FindParam(const EffectInstance& instance, const char* name) {
    char key[kEffectParamNameSize] = {};
    // The key is cut to 23 bytes just like a stored name, so a longer name still finds its own
    // entry. Two names with the same first 23 bytes share one entry.
    std::strncpy(key, name ? name : "", kEffectParamNameSize - 1);
    for (int i = 0; i < kEffectParams; ++i) {
        // Free entries are skipped, so an empty or null name finds nothing.
        if (instance.paramName[i][0] && std::strcmp(instance.paramName[i], key) == 0)
            return i;
    }
    return -1;
}

}  // namespace

void SetInstanceParam(EffectInstance& instance, const char* name, float value) {
    if (!name || !name[0])
        return;
    int i = FindParam(instance, name);
    if (i < 0) {
        for (int j = 0; j < kEffectParams && i < 0; ++j) {
            if (!instance.paramName[j][0])
                i = j;
        }
        if (i < 0)
            return;
        std::strncpy(instance.paramName[i], name, kEffectParamNameSize - 1);
        // strncpy writes no ending zero when it cuts a name.
        instance.paramName[i][kEffectParamNameSize - 1] = 0;
    }
    instance.paramValue[i] = value;
}

float GetInstanceParam(const EffectInstance& instance, const char* name) {
    int i = FindParam(instance, name);
    return i < 0 ? 0.0f : instance.paramValue[i];
}

bool ChangeInstanceParam(EffectInstance& instance, const char* name, float value) {
    int i = FindParam(instance, name);
    if (i < 0)
        return false;
    instance.paramValue[i] = value;
    return true;
}
