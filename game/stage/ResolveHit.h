// Landed hits: whether an attack box or shot that met a body counts, and what it does.
#pragma once

#include <cstdint>

class MainPhase;
namespace phys {
class Actor;
}

const int kHitNameSize = 256;

// A hit of the heroine's side on an enemy's actor: finds the struck part of an enemy with named
// parts, then resolves the hit with the part's guard bonuses. 1 when a hit was applied.
int32_t ResolveEnemyHit(MainPhase* stage, const char* attacker, phys::Actor* actor);
// Resolves attacker ("PLAYER", "ENEMY_<n>", "P_BULLET", "E_BULLET") against struck: damage,
// knock-back, hit effect and sound, pop-up number, statistics and kill payout. 1 when a hit was
// applied (also an enemy shot that meets a heroine who cannot be hurt), else 0.
int32_t ResolveHit(const char* attacker, MainPhase* stage, const char* struck, int32_t guardBonus,
                   int32_t etherGuardBonus);
