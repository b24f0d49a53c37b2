// Starting effects, and the named numbers of an instance.
#pragma once

#include <cstdint>

struct EffectInstance;

const int kSpawnNameSize = 256;

// Starts the type named (any case) at the position and angles in the first empty instance slot
// of the running stage. Returns the slot, or -1 for an unknown type, a full table, a name of
// 256 bytes or more, or no stage. No callback runs at the spawn.
int32_t SpawnEffect(const char* typeName, float x, float y, float z, float yaw, float pitch, float roll);

// The named number of an instance: an existing name is set, an absent one takes the first free
// entry (names cut to 23 bytes); with all 32 in use nothing happens.
void SetInstanceParam(EffectInstance& instance, const char* name, float value);
// 0 when absent.
float GetInstanceParam(const EffectInstance& instance, const char* name);
// Sets the number only when the instance already has one of that name; true when it did.
bool ChangeInstanceParam(EffectInstance& instance, const char* name, float value);
