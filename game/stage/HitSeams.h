// The hit resolution and the effect start the agents strike and die through. The agents call
// them through the replaceable pointers below, so a test can record what was struck.
#pragma once

#include <cstdint>

class MainPhase;
namespace phys {
class Actor;
}

// An attack named attacker met the body named struck; the bonuses add to the part's guards.
// 1 when the hit counted.
int32_t ResolveHit(const char* attacker, MainPhase* stage, const char* struck, int32_t guardBonus,
                   int32_t etherGuardBonus);
// An attack of the heroine's side met an enemy's actor: finds the hit part, then ResolveHit.
int32_t ResolveEnemyHit(MainPhase* stage, const char* attacker, phys::Actor* actor);
// Starts the effect type by name at a place and angle: its instance slot, or -1.
int32_t SpawnEffect(const char* type, float x, float y, float z, float yaw, float pitch, float roll);

extern int32_t (*gResolveHit)(const char*, MainPhase*, const char*, int32_t, int32_t);
extern int32_t (*gResolveEnemyHit)(MainPhase*, const char*, phys::Actor*);
extern int32_t (*gSpawnEffect)(const char*, float, float, float, float, float, float);
