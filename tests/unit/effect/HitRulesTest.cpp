// The rules of a hit a player meets at once, each with values that make every term count: the
// damage formulas at a level other than 1 (where both attack formulas are 100 percent), guard
// values whose quarter and eighth are not 0, the random draws as (U >> 1) mod m, the cool-down
// after a negative damage, the counted-enemy rule, where the pop-up starts and how it moves,
// what a kill pays, and where the hit sound plays relative to the eye.
//
// The expected values are worked out by hand from the rules, not with the code's formulas.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "effect/HitFixture.h"
#include "engine/Config.h"
#include "engine/Random.h"
#include "engine/sound/Sound.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/audio/SoundBuffer3D.h"
#include "sound/SoundTestSupport.h"
#include "stage/ResolveHit.h"
#include "stage/effect/BulletRecord.h"

namespace {

class HitRules : public HitFixture {
protected:
    void SetUp() override { SetUpHit(5, 40); }
};

// Level 5, attack 40 unless a row says otherwise. Draws: u1 for the damage, u2 for the guard.
//   heroine melee: div(5 x 24 x 40, 100) = 48, + Rand(11), - 5, + 10    -> 53 + Rand(11)
//   heroine shot:  div(112 x 40, 100) = 44, + Rand(7), - 3, + 6         -> 47 + Rand(7)
//   enemy melee and shot: 40 + 10 - 5 + Rand(11)                         -> 45 + Rand(11)
TEST_F(HitRules, DamageFormulasAndGuardTermsByCase) {
    struct Row {
        const char* what;
        const char* attacker;
        const char* struck;
        int32_t level, attack;
        int32_t guard, etherGuard, guardMode, g0, e0;
        uint32_t u1, u2;
        int32_t expected;
    };
    const Row rows[] = {
        // (15 >> 1) mod 11 = 7: 53 + 7.
        {"melee, no guard", "PLAYER", "ENEMY_5", 5, 40, 0, 0, 0, 0, 0, 15, 0, 60},
        // Level 20: div(5 x 39 x 40, 100) = 78, + 7 - 5 + 10.
        {"melee at level 20", "PLAYER", "ENEMY_5", 20, 40, 0, 0, 0, 0, 0, 15, 0, 90},
        // g = 12 + 8 = 20: 60 - 20 - 5 - (9 >> 1) mod 6 + 2 = 60 - 20 - 5 - 4 + 2.
        {"melee, guard and part bonus", "PLAYER", "ENEMY_5", 5, 40, 12, 0, 0, 8, 0, 15, 9, 33},
        // Halved first: 30 - 20 - 5 - 4 + 2.
        {"melee, guarding", "PLAYER", "ENEMY_5", 5, 40, 20, 0, 1, 0, 0, 15, 9, 3},
        // g = 100: 60 - 100 - 25 - 4 + 12 < 0.
        {"melee, guard above the damage", "PLAYER", "ENEMY_5", 5, 40, 100, 0, 0, 0, 0, 15, 9, 0},
        // g = -3 + 8 = 5: 60 - 5 - 1 - (3 >> 1) mod 2 + 0.
        {"melee, bonus lifts a negative guard", "PLAYER", "ENEMY_5", 5, 40, -3, 0, 0, 8, 0, 15, 3, 53},
        // g = -20 <= 0, own guard -30: 60 - div(-30 x 60, 100) = 60 + 18.
        {"melee, negative guard raises", "PLAYER", "ENEMY_5", 5, 40, -30, 0, 0, 10, 0, 15, 0, 78},
        // 53 + (17 >> 1) mod 11 = 61; 61 - div(-1830, 100) = 61 + 18 (toward zero).
        {"melee, negative guard truncates", "PLAYER", "ENEMY_5", 5, 40, -30, 0, 0, 0, 0, 17, 0, 79},
        // g = -10 but the own guard is 0: unchanged.
        {"melee, negative bonus only", "PLAYER", "ENEMY_5", 5, 40, 0, 0, 0, -10, 0, 15, 0, 60},
        // The ether guard is no melee guard.
        {"melee, ether guard ignored", "PLAYER", "ENEMY_5", 5, 40, 0, 16, 0, 0, 0, 15, 9, 60},
        // (11 >> 1) mod 7 = 5: 47 + 5.
        {"shot, no guard", "P_BULLET", "ENEMY_5", 5, 40, 0, 0, 0, 0, 0, 11, 0, 52},
        // Level 20: div(157 x 40, 100) = 62, + 5 - 3 + 6.
        {"shot at level 20", "P_BULLET", "ENEMY_5", 20, 40, 0, 0, 0, 0, 0, 11, 0, 70},
        // g = 10 + 6 = 16: 52 - 16 - 4 - (9 >> 1) mod 5 + 2.
        {"shot, ether guard and part bonus", "P_BULLET", "ENEMY_5", 5, 40, 0, 10, 0, 0, 6, 11, 9, 30},
        // 52 - div(-50 x 52, 100) = 52 + 26.
        {"shot, negative ether guard", "P_BULLET", "ENEMY_5", 5, 40, 0, -50, 0, 0, 0, 11, 0, 78},
        {"shot, melee guard ignored", "P_BULLET", "ENEMY_5", 5, 40, 20, 0, 0, 0, 0, 11, 9, 52},
        // 45 + 7; the level plays no part.
        {"enemy melee", "ENEMY_5", "PLAYER", 5, 40, 0, 0, 0, 0, 0, 15, 0, 52},
        {"enemy melee at level 20", "ENEMY_5", "PLAYER", 20, 40, 0, 0, 0, 0, 0, 15, 0, 52},
        // The heroine's guard 20 without the bonus: 52 - 20 - 5 - 4 + 2.
        {"enemy melee, guard, bonus ignored", "ENEMY_5", "PLAYER", 5, 40, 20, 0, 0, 8, 0, 15, 9, 25},
        {"enemy melee, negative guard leaves it", "ENEMY_5", "PLAYER", 5, 40, -30, 0, 0, 0, 0, 15, 0, 52},
        // Attack 0: 0 becomes 1. Attack 1 guarding: div(1, 2) = 0 becomes 1.
        {"enemy melee, nothing becomes 1", "ENEMY_5", "PLAYER", 5, 0, 0, 0, 0, 0, 0, 0, 0, 1},
        {"enemy melee, halved to 0 becomes 1", "ENEMY_5", "PLAYER", 5, 1, 0, 0, 1, 0, 0, 0, 0, 1},
        {"enemy shot", "E_BULLET", "PLAYER", 20, 40, 0, 0, 0, 0, 0, 15, 0, 52},
        // 52 - 16 - 4 - 4 + 2, the bonus ignored.
        {"enemy shot, ether guard", "E_BULLET", "PLAYER", 5, 40, 0, 16, 0, 0, 6, 15, 9, 30},
        {"enemy shot, negative ether guard", "E_BULLET", "PLAYER", 5, 40, 0, -50, 0, 0, 0, 15, 0, 52},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        app_->status->level = r.level;
        for (BaseAgent* a : Both()) {
            a->attack = r.attack;
            a->guard = r.guard;
            a->etherGuard = r.etherGuard;
            a->guardMode = r.guardMode;
            a->invincible = 0;
            a->life = 1000;
        }
        stage_->bullets[0].attack = r.attack;
        heroine_->hits = enemy_->hits = 0;
        Draws({r.u1, r.u2});
        ASSERT_EQ(Hit(r.attacker, r.struck, r.g0, r.e0), 1);
        ASSERT_EQ(heroine_->hits + enemy_->hits, 1);
        EXPECT_EQ(heroine_->hits ? heroine_->taken : enemy_->taken, r.expected);
    }
}

// A melee hit whose damage works out below 0 ends there: the attacker waits out its cool-down,
// the heroine's strike still leaves the enemy invincible, and nothing else happens.
TEST_F(HitRules, NegativeMeleeDamageOnlyCoolsTheAttackerDown) {
    struct Row {
        const char* attacker;
        const char* struck;
        BaseAgent* source;
        BaseAgent* target;
        int32_t targetInvincible;
    };
    const Row rows[] = {
        // div(5 x 24 x -20, 100) = -24, Rand(-4) = 0, + 2, - 5: -27.
        {"PLAYER", "ENEMY_5", heroine_, enemy_, 30},
        // -20 - 5 + 2 + 0: -23.
        {"ENEMY_5", "PLAYER", enemy_, heroine_, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.attacker);
        for (BaseAgent* a : Both()) {
            a->attackCooldown = 0;
            a->attackSucceeded = 0;
            a->invincible = 0;
        }
        r.source->attack = -20;
        heroine_->etherGauge = 100;
        Draws({});
        EXPECT_EQ(Hit(r.attacker, r.struck), 0);
        EXPECT_EQ(r.source->attackCooldown, 40);
        EXPECT_EQ(r.source->attackSucceeded, 0);
        EXPECT_EQ(r.target->invincible, r.targetInvincible);
        EXPECT_EQ(heroine_->hits + enemy_->hits, 0);
        EXPECT_EQ(BusyPopNumbers(), 0);
        EXPECT_EQ(heroine_->etherGauge, 100);
        EXPECT_EQ(app_->status->meleeHits[1] + app_->status->damageTaken[1], 0);
        r.source->attack = 40;
    }
}

// Only enemies that count show the damage and enter the statistics; the heroine's own losses
// count whatever her flag says. The damage applies either way.
TEST_F(HitRules, OnlyCountedEnemiesShowAndCountTheDamage) {
    PlayerStatus* s = app_->status;
    struct Row {
        const char* attacker;
        const char* struck;
        bool enemyCounted, heroineCounted;
        int busy;
        int32_t dealt, melee, shots, taken;
    };
    const Row rows[] = {
        {"PLAYER", "ENEMY_5", false, true, 0, 0, 0, 0, 0},
        {"PLAYER", "ENEMY_5", true, true, 1, 53, 1, 0, 0},
        {"P_BULLET", "ENEMY_5", false, true, 0, 0, 0, 0, 0},
        {"P_BULLET", "ENEMY_5", true, true, 1, 47, 0, 1, 0},
        {"ENEMY_5", "PLAYER", true, false, 1, 0, 0, 0, 45},
        {"E_BULLET", "PLAYER", true, false, 1, 0, 0, 0, 45},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.attacker) + (r.enemyCounted ? " counted" : " not counted"));
        for (PopNumber& p : stage_->popNumbers) p.timer = 0;
        s->damageDealt[1] = s->meleeHits[1] = s->heavyShots[1] = s->damageTaken[1] = 0;
        enemy_->counted = r.enemyCounted;
        heroine_->counted = r.heroineCounted;
        heroine_->hits = enemy_->hits = 0;
        for (BaseAgent* a : Both()) a->invincible = 0;
        Draws({});
        ASSERT_EQ(Hit(r.attacker, r.struck), 1);
        EXPECT_EQ(heroine_->hits + enemy_->hits, 1) << "the damage applies";
        EXPECT_EQ(BusyPopNumbers(), r.busy);
        EXPECT_EQ(s->damageDealt[1], r.dealt);
        EXPECT_EQ(s->meleeHits[1], r.melee);
        EXPECT_EQ(s->heavyShots[1], r.shots);
        EXPECT_EQ(s->damageTaken[1], r.taken);
    }
}

// The knock-back is the horizontal direction times the push; the pop-up starts at the hit point
// and moves by -2 times the full (not flattened) direction across and 3 up.
TEST_F(HitRules, KnockBackHitPointAndPopUpMotion) {
    const float h[3] = {1, 0.5f, -2};
    std::memcpy(heroine_->pos, h, sizeof h);
    const float e[3] = {h[0] + 3, h[1] + 12, h[2] + 4};  // 13 away: u = (3, 12, 4) / 13
    std::memcpy(enemy_->pos, e, sizeof e);
    heroine_->knockBack = 2;
    heroine_->boundsHalfExtent[1] = 0.75f;
    enemy_->knockBack = 1;
    enemy_->boundsHalfExtent[1] = 2;
    stage_->bullets[0] = BulletRecord{1, {7, 8, 9}, {0, 0.6f, 0.8f}, 0.5f, 40, -1};
    struct Row {
        const char* attacker;
        const char* struck;
        float push[3];
        float at[3];
        float velocity[3];
        int32_t type;
    };
    const Row rows[] = {
        // k = (0.6, 0, 0.8) x 2; P = heroine + 1.5 k + (0, 0.75, 0).
        {"PLAYER",
         "ENEMY_5",
         {1.2f, 0, 1.6f},
         {2.8f, 1.25f, 0.4f},
         {-6 / 13.f, 3, -8 / 13.f},
         kPopDamageDealt},
        // k = (-0.6, 0, -0.8); P = heroine + 1.5 k + the enemy's (0, 2, 0).
        {"ENEMY_5",
         "PLAYER",
         {-0.6f, 0, -0.8f},
         {0.1f, 2.5f, -3.2f},
         {6 / 13.f, 3, 8 / 13.f},
         kPopDamageTaken},
        // The shot's direction flattened to (0, 0, 1) times 0.5; P = the shot's place.
        {"P_BULLET", "ENEMY_5", {0, 0, 0.5f}, {7, 8, 9}, {0, 3, -1.6f}, kPopDamageDealt},
        {"E_BULLET", "PLAYER", {0, 0, 0.5f}, {7, 8, 9}, {0, 3, -1.6f}, kPopDamageTaken},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.attacker);
        for (PopNumber& p : stage_->popNumbers) p.timer = 0;
        for (BaseAgent* a : Both()) a->invincible = 0;
        heroine_->hits = enemy_->hits = 0;
        Draws({});
        ASSERT_EQ(Hit(r.attacker, r.struck), 1);
        const gpu::Vector3& push = heroine_->hits ? heroine_->push : enemy_->push;
        EXPECT_NEAR(push.x, r.push[0], 1e-5);
        EXPECT_NEAR(push.y, r.push[1], 1e-5);
        EXPECT_NEAR(push.z, r.push[2], 1e-5);
        const PopNumber& pop = stage_->popNumbers[0];
        EXPECT_EQ(pop.type, r.type);
        EXPECT_EQ(pop.timer, 64);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(pop.position[i], r.at[i], 1e-5) << i;
            EXPECT_NEAR(pop.velocity[i], r.velocity[i], 1e-5) << i;
        }
    }
}

// A kill pays the experience as a rising number at the hit point, or the score when it has no
// experience; a negative experience pays nothing at all.
TEST_F(HitRules, AKillPaysExperienceScoreOrNothing) {
    PlayerStatus* s = app_->status;
    heroine_->knockBack = 0;
    heroine_->boundsHalfExtent[1] = 0.5f;
    struct Row {
        const char* attacker;
        int32_t exp;
        int64_t scoreGain;
        bool expPop;
    } rows[] = {
        {"PLAYER", 7, 0, true},   {"PLAYER", 0, 250, false},   {"PLAYER", -5, 0, false},
        {"P_BULLET", 7, 0, true}, {"P_BULLET", 0, 250, false}, {"P_BULLET", -5, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.attacker) + " exp " + std::to_string(r.exp));
        for (PopNumber& p : stage_->popNumbers) p.timer = 0;
        s->score = int64_t(1) << 33;
        enemy_->life = 10;
        enemy_->dying = 0;
        enemy_->invincible = 0;
        enemy_->exp = r.exp;
        enemy_->score = 250;
        Draws({});
        ASSERT_EQ(Hit(r.attacker, "ENEMY_5"), 1);
        ASSERT_TRUE(enemy_->dying);
        EXPECT_EQ(s->score, (int64_t(1) << 33) + r.scoreGain);
        const PopNumber& pop = stage_->popNumbers[1];
        if (!r.expPop) {
            EXPECT_EQ(pop.timer, 0) << "no experience floats out";
            continue;
        }
        EXPECT_EQ(pop.type, kPopExp);
        EXPECT_EQ(pop.value, 7);
        EXPECT_EQ(pop.timer, 96);
        const PopNumber& damage = stage_->popNumbers[0];
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(pop.position[i], damage.position[i]) << i;
        EXPECT_FLOAT_EQ(pop.velocity[0], 0);
        EXPECT_FLOAT_EQ(pop.velocity[1], 0.7f);
        EXPECT_FLOAT_EQ(pop.velocity[2], 0);
    }
}

// The hit sound plays at the hit point as seen from the eye: with the listener at the origin
// facing +z, a hit 5 to the right of the eye sounds on the right.
class HitSoundRules : public HitRules {
protected:
    HitSoundRules() : config_("/nonexistent/QM.ini") {}
    void SetUp() override {
        HitRules::SetUp();
        app_->sound = soundtest::NewLoopbackSound(&config_);
        ASSERT_NE(app_->sound, nullptr);
        const float lookAt[3] = {0, 0, 1}, origin[3] = {0, 0, 0}, still[3] = {0, 0, 0};
        ASSERT_TRUE(app_->sound->SetListener(lookAt, origin, still));
        PackWriter w;
        w.Add("SE\\Hit.wav", soundtest::SineWave(soundtest::kRate, 440, 0.5));
        Mount(w);
        ASSERT_TRUE(app_->sound->LoadSE3D("SE\\Hit.wav", &heroine_->seBuffer[3], &heroine_->se3DBuffer[3]));
        ASSERT_TRUE(app_->sound->LoadSE3D("SE\\Hit.wav", &stage_->stageSounds[2], &stage_->stageSounds3D[2]));
    }
    void TearDown() override {
        stage_->ReleaseAgents();  // the buffers go before the mixer
        stage_->stageSounds3D[2]->Release();
        stage_->stageSounds[2]->Release();
        stage_->stageSounds3D[2] = nullptr;
        stage_->stageSounds[2] = nullptr;
        delete app_->sound;
        app_->sound = nullptr;
        HitRules::TearDown();
    }
    // Loudness of the left and right channel over the next frames.
    std::pair<double, double> Channels() {
        std::vector<float> out = soundtest::Render(app_->sound->device, 4096);
        return {soundtest::Rms(out, 0, 0, 4096), soundtest::Rms(out, 1, 0, 4096)};
    }

    Config config_;
};

TEST_F(HitSoundRules, TheHitSoundPlaysAtTheHitPointSeenFromTheEye) {
    // Melee: P = the heroine's place (no push, no height). Shot: P = the shot's place.
    heroine_->knockBack = 0;
    heroine_->hitSE = 3;
    stage_->bullets[0] = BulletRecord{1, {10, 0, 0}, {1, 0, 0}, 0, 40, 2};
    struct Row {
        const char* attacker;
        float eye[3];
        bool right;
    } rows[] = {
        {"PLAYER", {-5, 0, 0}, true},
        {"PLAYER", {5, 0, 0}, false},
        {"P_BULLET", {5, 0, 0}, true},
        {"P_BULLET", {15, 0, 0}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.attacker) + (r.right ? " right" : " left"));
        std::memcpy(stage_->cameraEye, r.eye, sizeof r.eye);
        enemy_->invincible = 0;
        Draws({});
        ASSERT_EQ(Hit(r.attacker, "ENEMY_5"), 1);
        std::pair<double, double> lr = Channels();
        double nearSide = r.right ? lr.second : lr.first, farSide = r.right ? lr.first : lr.second;
        EXPECT_GT(nearSide, 0.01) << "the hit sounds";
        EXPECT_GT(nearSide, 2 * farSide);
        heroine_->seBuffer[3]->Stop();
        stage_->stageSounds[2]->Stop();
        Channels();
    }
}

}  // namespace
