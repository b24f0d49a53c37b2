// The hit resolution and the effect start the agents strike and die through. The agents call
// them through the replaceable pointers below, so a test can record what was struck.
#pragma once

#include <cstdint>

#include "stage/ResolveHit.h"
#include "stage/effect/SpawnEffect.h"

extern int32_t (*gResolveHit)(const char*, MainPhase*, const char*, int32_t, int32_t);
extern int32_t (*gResolveEnemyHit)(MainPhase*, const char*, phys::Actor*);
extern int32_t (*gSpawnEffect)(const char*, float, float, float, float, float, float);
