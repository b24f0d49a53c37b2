// Stand-in bodies for builds without hit resolution or effects: nothing is struck, no effect
// starts. Weak, so the real ones replace them.
#include "stage/HitSeams.h"

__attribute__((weak)) int32_t ResolveHit(const char*, MainPhase*, const char*, int32_t, int32_t) {
    return 0;
}

__attribute__((weak)) int32_t ResolveEnemyHit(MainPhase*, const char*, phys::Actor*) {
    return 0;
}

__attribute__((weak)) int32_t SpawnEffect(const char*, float, float, float, float, float, float) {
    return -1;
}

int32_t (*gResolveHit)(const char*, MainPhase*, const char*, int32_t, int32_t) = ResolveHit;
int32_t (*gResolveEnemyHit)(MainPhase*, const char*, phys::Actor*) = ResolveEnemyHit;
int32_t (*gSpawnEffect)(const char*, float, float, float, float, float, float) = SpawnEffect;
