// The agents' hits and effects go to the real resolution and effect start unless a test
// replaces them.
#include "stage/HitSeams.h"

int32_t (*gResolveHit)(const char*, MainPhase*, const char*, int32_t, int32_t) = ResolveHit;
int32_t (*gResolveEnemyHit)(MainPhase*, const char*, phys::Actor*) = ResolveEnemyHit;
int32_t (*gSpawnEffect)(const char*, float, float, float, float, float, float) = SpawnEffect;
