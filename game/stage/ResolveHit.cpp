// Hit resolution: cases, gate, damage, knock-back, effect and sound, guard, pop-ups, statistics
// and the kill payout. Damage is worked out in 64 bits and handed on clamped to int32.
#include "stage/ResolveHit.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/App.h"
#include "engine/Random.h"
#include "engine/model/C3DModel.h"
#include "engine/physics/C3DPhyobj.h"
#include "engine/sound/Sound.h"
#include "platform/physics/Actor.h"
#include "stage/MainPhase.h"
#include "stage/PlayerStatus.h"
#include "stage/agent/BaseAgent.h"
#include "stage/effect/BulletRecord.h"
#include "stage/effect/SpawnEffect.h"

namespace {

const int32_t kInvincibleFrames = 30;
const int32_t kAttackCooldown = 40;
const int32_t kAttackSucceeded = 10;
const int32_t kEtherPerHit = 30;
const int32_t kEtherGaugeMax = 3000;
const int32_t kPopTimer = 64;
const int32_t kExpPopTimer = 96;
const int32_t kHeavyShotAttack = 15;
const float kTwoPi = 3.14159f * 2;

enum HitCase { kNoCase, kHeroineMelee, kEnemyMelee, kHeroineShot, kEnemyShot };

// Products of level, attack or guard can exceed 64 bits, so they are formed in 128 bits and
// clamped here before being divided.
int64_t Saturate(__int128 v) {
    if (v > INT64_MAX)
        return INT64_MAX;
    if (v < INT64_MIN)
        return INT64_MIN;
    return static_cast<int64_t>(v);
}

int32_t ClampInt32(int64_t v) {
    return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}

// Integer division truncated toward zero; the operands' ranges keep it from overflowing.
int64_t Div(int64_t a, int64_t b) {
    return a / b;
}

// (U >> 1) mod m of the next generator output; m <= 0 gives 0 (the draw still happens).
int64_t Rand(int64_t m) {
    // Drawn before m is tested, so every call advances the generator by one step whatever m is.
    // The result runs from 0 to m - 1.
    uint32_t u = RandomInt();
    return m > 0 ? static_cast<int64_t>((u >> 1) % static_cast<uint64_t>(m)) : 0;
}

// The slot "ENEMY_<n>" names when it is 1 to 255 and holds an agent of stage, else -1.
int32_t SlotOfName(MainPhase& stage, const char* name) {
    const char* at = std::strstr(name, "ENEMY");
    int slot = 0;
    // Slot 0 belongs to the heroine, so "ENEMY_0" is refused and she can't be taken for an enemy.
    if (!at || std::sscanf(at, "ENEMY_%d", &slot) != 1 || slot < 1 || slot >= kAgentSlots)
        return -1;
    return stage.agents[slot] ? slot : -1;
}

BaseAgent* EnemyNamed(MainPhase& stage, const char* name) {
    int32_t slot = SlotOfName(stage, name);
    return slot > 0 ? stage.agents[slot] : nullptr;
}

// Matches by substring, so names may carry a slot number or other text around the keyword. Pairs
// on the same side, such as two enemies, give no case.
HitCase CaseOf(const char* a, const char* b) {
    if (std::strstr(a, "PLAYER") && std::strstr(b, "ENEMY"))
        return kHeroineMelee;
    if (std::strstr(a, "ENEMY") && std::strstr(b, "PLAYER"))
        return kEnemyMelee;
    if (std::strstr(a, "P_BULLET") && std::strstr(b, "ENEMY"))
        return kHeroineShot;
    if (std::strstr(a, "E_BULLET") && std::strstr(b, "PLAYER"))
        return kEnemyShot;
    return kNoCase;
}

// y set to 0 and normalised; a zero horizontal length takes a random direction.
gpu::Vector3 Horizontal(gpu::Vector3 u) {
    // Worked in double so that squaring large or tiny components doesn't overflow or vanish.
    double length = std::sqrt(double(u.x) * u.x + double(u.z) * u.z);
    if (length > 0 && std::isfinite(length))
        return {static_cast<float>(u.x / length), 0, static_cast<float>(u.z / length)};
    float t = static_cast<float>(RandomReal()) * kTwoPi;
    return {std::cos(t), 0, std::sin(t)};
}

gpu::Vector3 UnitBetween(const float from[3], const float to[3]) {
    double d[3] = {double(to[0]) - from[0], double(to[1]) - from[1], double(to[2]) - from[2]};
    double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Written as a negated test so that NaN is caught too. Coinciding positions give a zero
    // vector, which Horizontal later turns into a random knock-back direction.
    if (!(length > 0) || !std::isfinite(length))
        return {0, 0, 0};
    return {float(d[0] / length), float(d[1] / length), float(d[2] / length)};
}

// A slot counts as taken once FillPop gives it a non-zero timer. When all are busy the caller gets
// null and shows no number.
PopNumber* FreePopNumber(MainPhase& stage) {
    for (PopNumber& p : stage.popNumbers) {
        if (p.timer == 0)
            return &p;
    }
    return nullptr;
}

void FillPop(PopNumber& pop, int32_t value, int32_t type, int32_t timer, const float p[3], const float v[3]) {
    pop.value = value;
    pop.type = type;
    pop.timer = timer;
    std::memcpy(pop.position, p, sizeof(pop.position));
    std::memcpy(pop.velocity, v, sizeof(pop.velocity));
}

void PlayAt(MainPhase& stage, audio::SoundBuffer* buffer, audio::SoundBuffer3D* buffer3D, const float p[3]) {
    if (!buffer3D || !gApp || !gApp->sound)
        return;
    // The sound's position is passed relative to the camera eye, with no velocity.
    float at[3] = {p[0] - stage.cameraEye[0], p[1] - stage.cameraEye[1], p[2] - stage.cameraEye[2]};
    float still[3] = {0, 0, 0};
    gApp->sound->PlaySE3D(buffer, buffer3D, at, still, false);
}

// A statistics entry of the current chapter, or null when the chapter lies outside the table.
int32_t* ChapterEntry(PlayerStatus* status, int32_t (&table)[kChapterSlots]) {
    if (!status || status->chapter < 0 || status->chapter >= kChapterSlots)
        return nullptr;
    return &table[status->chapter];
}

// A null entry is ignored, so callers can pass ChapterEntry's result straight on. The sum is
// clamped, so a full counter stays at its limit.
void Add(int32_t* entry, int64_t amount) {
    if (entry)
        *entry = ClampInt32(int64_t(*entry) + amount);
}

}  // namespace

// Works through one hit in a fixed order: identify both sides, test whether the defender can be
// hit, roll the damage, show effect and sound, apply guard, record statistics, then hurt the
// defender and pay out a kill. Returns 1 for a resolved hit and 0 for none, except that an enemy
// shot on a heroine who can't be hurt also returns 1. The two bonuses count only when an enemy
// defends.
int32_t ResolveHit(const char* attacker, MainPhase* stage, const char* struck, int32_t guardBonus,
                   int32_t etherGuardBonus) {
    // Both names must end within kHitNameSize bytes, or the copies below would overrun their
    // buffers.
    if (!stage || !attacker || !struck || strnlen(attacker, kHitNameSize) >= size_t(kHitNameSize) ||
        strnlen(struck, kHitNameSize) >= size_t(kHitNameSize))
        return 0;
    char a[kHitNameSize], b[kHitNameSize];
    std::strcpy(a, attacker);
    std::strcpy(b, struck);
    if (!a[0] || !b[0] || std::strcmp(a, b) == 0 || stage->state != kStagePlay)
        return 0;
    HitCase hitCase = CaseOf(a, b);
    bool melee = hitCase == kHeroineMelee || hitCase == kEnemyMelee;
    bool enemyDefends = hitCase == kHeroineMelee || hitCase == kHeroineShot;
    BaseAgent* source = nullptr;
    BulletRecord* bullet = nullptr;
    BaseAgent* defender = nullptr;
    switch (hitCase) {
        case kHeroineMelee:
            source = stage->agents[0];
            defender = EnemyNamed(*stage, b);
            break;
        case kEnemyMelee:
            source = EnemyNamed(*stage, a);
            defender = stage->agents[0];
            break;
        case kHeroineShot:
        case kEnemyShot:
            // A shot's name does not say which bullet it is, so currentBullet must already point
            // at the right record when this is called.
            bullet = stage->currentBullet;
            defender = hitCase == kHeroineShot ? EnemyNamed(*stage, b) : stage->agents[0];
            break;
        case kNoCase:
            return 0;
    }
    if (!defender || (melee && !source) || (!melee && !bullet))
        return 0;
    // A flashing, invincible or dead defender takes nothing, and none of the steps below run.
    if (defender->flash != 0 || defender->invincible != 0 || defender->life <= 0)
        return hitCase == kEnemyShot ? 1 : 0;

    PlayerStatus* status = gApp ? gApp->status : nullptr;
    // Without a status the level counts as 0, and the statistics are skipped further down.
    int64_t level = status ? status->level : 0;
    int64_t at = melee ? source->attack : bullet->attack;
    int64_t damage = 0;
    // Level 1 gives 100% of the attack, and each further level adds 5 points for melee and 3 for
    // shots. A level 1 blow with attack 40 makes 40 + (0 to 10) - 5 + 10, so 45 to 55. Enemy
    // attacks use the same spread with no level factor.
    if (hitCase == kHeroineMelee)
        damage = Div(Saturate(__int128(5) * (level + 19) * at), 100) + Rand(Div(at, 4) + 1) - Div(at, 8) +
                 Div(at, 4);
    else if (hitCase == kHeroineShot)
        damage = Div(Saturate(__int128(3 * level + 97) * at), 100) + Rand(Div(at, 6) + 1) - Div(at, 12) +
                 Div(at, 6);
    else
        damage = at + Div(at, 4) - Div(at, 8) + Rand(Div(at, 4) + 1);
    // Set before the early return below, so even a blow that does no damage starts the invincible
    // time. Shots don't set it.
    if (hitCase == kHeroineMelee)
        defender->invincible = kInvincibleFrames;
    // A negative attack value ends here: the attacker still gets its cooldown, but there is no
    // effect, sound or knock-back.
    if (melee && damage < 0) {
        source->attackCooldown = kAttackCooldown;
        return 0;
    }

    gpu::Vector3 u = melee ? UnitBetween(source->pos, defender->pos)
                           : gpu::Vector3{bullet->dir[0], bullet->dir[1], bullet->dir[2]};
    float knock = melee ? source->knockBack : bullet->knockBack;
    // The knock-back is always level, so k.y is 0; its length is the attacker's knock-back value.
    gpu::Vector3 k = Horizontal(u) * knock;

    float p[3];
    if (melee) {
        // In both melee cases the contact point is measured from the heroine: 1.5 knock-back
        // vectors along the hit, raised by the attacker's half height. A knock-back of 2 puts it 3
        // units from her. She is the source or the defender here, so the pointer was already
        // checked.
        BaseAgent* heroine = stage->agents[0];
        p[0] = heroine->pos[0] + 1.5f * k.x;
        p[1] = heroine->pos[1] + 1.5f * k.y + source->boundsHalfExtent[1];
        p[2] = heroine->pos[2] + 1.5f * k.z;
        if (source->hitEffect[0])
            SpawnEffect(source->hitEffect, p[0], p[1], p[2], source->destYpr[0], 0, 0);
        int32_t se = source->hitSE;
        // An index outside the sound slots plays nothing.
        if (se >= 0 && se < kAgentSoundSlots)
            PlayAt(*stage, source->seBuffer[se], source->se3DBuffer[se], p);
    } else {
        std::memcpy(p, bullet->pos, sizeof(p));
        int32_t se = bullet->sound;
        if (se >= 0 && se < kStageSounds)
            PlayAt(*stage, stage->stageSounds[se], stage->stageSounds3D[se], p);
    }

    if (defender->guardMode)
        damage = Div(damage, 2);
    // Halving can turn 1 into 0, so it is raised back to 1. This comes before the guard step,
    // which may still bring the damage down to 0.
    if (damage == 0)
        damage = 1;
    // own leaves out the part bonus because the weakness rule below looks at the enemy's base
    // value alone. It stays 0 when the heroine defends.
    int64_t guard = 0, own = 0;
    switch (hitCase) {
        case kHeroineMelee:
            own = defender->guard;
            guard = own + guardBonus;
            break;
        case kEnemyMelee:
            guard = defender->guard;
            break;
        case kHeroineShot:
            own = defender->etherGuard;
            guard = own + etherGuardBonus;
            break;
        default:
            guard = defender->etherGuard;
            break;
    }
    if (guard > 0) {
        // Guard 40 takes off 40 + 10 + (0 to 10) - 5, so 45 to 55: damage 100 becomes 45 to 55,
        // and damage 50 becomes 0 to 5.
        damage = damage - guard - Div(guard, 4) - Rand(Div(guard, 4) + 1) + Div(guard, 8);
        if (damage < 0)
            damage = 0;
    } else if (enemyDefends && own < 0) {
        // A negative base guard is a weakness in percent: -50 turns damage 40 into 40 + 20 = 60.
        // It applies only when the bonus hasn't lifted the total above 0.
        damage = damage - Div(Saturate(__int128(own) * damage), 100);
    }
    int32_t dealt = ClampInt32(damage);

    PopNumber* pop = FreePopNumber(*stage);
    // The number drifts back against the direction of the hit while rising.
    float popVelocity[3] = {-2 * u.x, 3, -2 * u.z};
    if (enemyDefends) {
        // Enemies without this mark take damage as usual but produce no damage number and no shot
        // or melee count.
        if (defender->counted) {
            if (pop) {
                FillPop(*pop, dealt, kPopDamageDealt, kPopTimer, p, popVelocity);
                Add(status ? ChapterEntry(status, status->damageDealt) : nullptr, dealt);
            }
            // Shots are sorted by the bullet's attack: 15 still counts as light, 16 as heavy.
            if (hitCase == kHeroineMelee)
                Add(status ? ChapterEntry(status, status->meleeHits) : nullptr, 1);
            else if (bullet->attack > kHeavyShotAttack)
                Add(status ? ChapterEntry(status, status->heavyShots) : nullptr, 1);
            else
                Add(status ? ChapterEntry(status, status->lightShots) : nullptr, 1);
        }
    } else if (pop) {
        FillPop(*pop, dealt, kPopDamageTaken, kPopTimer, p, popVelocity);
        Add(status ? ChapterEntry(status, status->damageTaken) : nullptr, dealt);
    }

    // Must stay ahead of the dying test below, which reads the defender's state after this hit.
    defender->Damage(dealt, k);

    if (melee) {
        source->attackCooldown = kAttackCooldown;
        source->attackSucceeded = kAttackSucceeded;
    }
    // Only a blow that got through the guard charges the gauge. It stops at the maximum: 2990
    // becomes 3000, not 3020.
    if (hitCase == kHeroineMelee && dealt > 0) {
        BaseAgent* heroine = stage->agents[0];
        int64_t gauge = int64_t(heroine->etherGauge) + kEtherPerHit;
        heroine->etherGauge = static_cast<int32_t>(gauge > kEtherGaugeMax ? kEtherGaugeMax : gauge);
    }
    if (enemyDefends && defender->dying) {
        // An enemy with EXP gets a number here, but this function doesn't add it to the status.
        // The score is paid only when the EXP is exactly 0; a negative value yields neither.
        if (defender->exp > 0) {
            // Searches again because the damage number may have just taken the first free slot.
            if (PopNumber* expPop = FreePopNumber(*stage)) {
                float rise[3] = {0, 0.7f, 0};
                FillPop(*expPop, defender->exp, kPopExp, kExpPopTimer, p, rise);
            }
        } else if (defender->exp == 0 && status) {
            status->score += defender->score;
        }
    }
    return 1;
}

int32_t ResolveEnemyHit(MainPhase* stage, const char* attacker, phys::Actor* actor) {
    const char* name = actor ? actor->Name() : nullptr;
    if (!stage || !name || stage->state != kStagePlay || strnlen(name, 255) >= 255 ||
        !std::strstr(name, "ENEMY"))
        return 0;
    BaseAgent* enemy = EnemyNamed(*stage, name);
    if (!enemy)
        return 0;
    // Only a shotTarget of 2 makes the struck part matter; other enemies are hit as a whole,
    // without bonuses.
    if (enemy->shotTarget != 2)
        return ResolveHit(attacker, stage, name, 0, 0);
    if (!enemy->model)
        return 0;
    // Finds the body of the model that owns the struck actor, then looks its name up among the
    // enemy's parts to get that part's guard bonuses. The first matching part decides.
    for (C3DPhyobj* object : enemy->model->phyobjs) {
        if (!object || object->actor != actor)
            continue;
        for (int i = 0; i < kHitParts; ++i) {
            if (std::strncmp(object->name, enemy->partName[i], kPartNameSize) == 0)
                return ResolveHit(attacker, stage, name, enemy->partGuard[i], enemy->partEtherGuard[i]);
        }
    }
    // A struck body that isn't listed as a part lets the attack pass without effect.
    return 0;
}
