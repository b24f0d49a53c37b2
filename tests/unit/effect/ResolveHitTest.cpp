// Hit resolution over a replayed random source: the damage cases, the gates, the payout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "effect/HitFixture.h"
#include "engine/Random.h"
#include "engine/model/C3DModel.h"
#include "engine/physics/C3DPhyobj.h"
#include "engine/physics/Physics.h"
#include "platform/physics/Actor.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Scene.h"
#include "stage/ResolveHit.h"
#include "stage/effect/BulletRecord.h"
#include "stage/effect/EffectInstance.h"

// Drives hit resolution by attacker and struck names, such as "PLAYER" on "ENEMY_5", and checks
// what it leaves on the agents, the stage's pop numbers and the status statistics. Tests set
// fields on the shared heroine, enemy and bullet records, call Hit and read hits and taken back;
// the last one passes a physics actor to ResolveEnemyHit instead. A hit changes state that the
// next one depends on, such as life and invincible, so repeated strikes need those fields restored
// where they matter.
class ResolveHitTest : public HitFixture {
protected:
    void SetUp() override { SetUpHit(1, 20); }
};

TEST_F(ResolveHitTest, DamageByCaseAndGuard) {
    struct Row {
        const char* attacker;
        const char* struck;
        int32_t guard, etherGuard, guardMode, guardBonus;
        int32_t expected;
    };
    // From a base of 23, guard 3 gives 20. guardMode 1 halves before the guard is subtracted: 23 /
    // 2 = 11, then 11 - 3 = 8, where the other order would give 10. A guard of -50 adds just half
    // the base: 23 + 11 = 34, and for the shot 22 + 11 = 33.
    const Row rows[] = {
        {"PLAYER", "ENEMY_5", 0, 0, 0, 0, 23},   {"PLAYER", "ENEMY_5", 3, 0, 0, 0, 20},
        {"PLAYER", "ENEMY_5", 0, 0, 1, 0, 11},   {"PLAYER", "ENEMY_5", 3, 0, 1, 0, 8},
        {"PLAYER", "ENEMY_5", -50, 0, 0, 0, 34}, {"PLAYER", "ENEMY_5", 0, 0, 0, 3, 20},
        {"P_BULLET", "ENEMY_5", 0, 0, 0, 0, 22}, {"P_BULLET", "ENEMY_5", 0, -50, 0, 0, 33},
        {"ENEMY_5", "PLAYER", 0, 0, 0, 0, 23},   {"E_BULLET", "PLAYER", 0, 0, 0, 0, 23},
        {"E_BULLET", "PLAYER", 0, 3, 0, 0, 20},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.attacker) + " on " + r.struck + " guard " + std::to_string(r.guard));
        for (BaseAgent* a : Both()) {
            a->guard = r.guard;
            a->etherGuard = r.etherGuard;
            a->guardMode = r.guardMode;
            // A melee hit leaves the struck enemy invincible, so without this reset the next row
            // would be refused.
            a->invincible = 0;
            a->life = 1000;
        }
        heroine_->hits = enemy_->hits = 0;
        Draws({});
        ASSERT_EQ(Hit(r.attacker, r.struck, r.guardBonus), 1);
        Struck<PlayerAgent>* h = heroine_;
        // Either agent can be the one struck, so the damage is read from whichever counted a hit.
        int32_t taken = h->hits ? h->taken : enemy_->taken;
        EXPECT_EQ(h->hits + enemy_->hits, 1);
        EXPECT_EQ(taken, r.expected);
    }
}

TEST_F(ResolveHitTest, GatesRefuseWithoutChange) {
    EXPECT_EQ(Hit("ENEMY_5", "ENEMY_5"), 0);
    EXPECT_EQ(Hit("PLAYER", "ENEMY_7"), 0) << "empty slot";
    EXPECT_EQ(Hit("PLAYER", "ENEMY_999"), 0);
    EXPECT_EQ(Hit("PLAYER", ""), 0);
    EXPECT_EQ(Hit(std::string(256, 'P').c_str(), "ENEMY_5"), 0);
    stage_->state = kStageEvent;
    EXPECT_EQ(Hit("PLAYER", "ENEMY_5"), 0);
    // Back to play, so that the refusals in the loop come from the agents' own fields.
    stage_->state = kStagePlay;
    // Each pass closes one gate on both agents: flash, then invincible, then zero life. The enemy
    // shot returns 1 even so, while the hit totals after the loop stay 0, so a return of 1 does
    // not prove that damage was done.
    for (int gate = 0; gate < 3; ++gate) {
        heroine_->flash = gate == 0;
        heroine_->invincible = gate == 1;
        heroine_->life = gate == 2 ? 0 : 1000;
        enemy_->flash = heroine_->flash;
        enemy_->invincible = heroine_->invincible;
        enemy_->life = heroine_->life;
        EXPECT_EQ(Hit("E_BULLET", "PLAYER"), 1) << "an enemy shot still counts, gate " << gate;
        EXPECT_EQ(Hit("ENEMY_5", "PLAYER"), 0);
        EXPECT_EQ(Hit("P_BULLET", "ENEMY_5"), 0);
    }
    EXPECT_EQ(heroine_->hits + enemy_->hits, 0);
    EXPECT_EQ(BusyPopNumbers(), 0);
}

TEST_F(ResolveHitTest, KillPaysExperienceOrScore) {
    // Life 10 is below the 23 of a plain melee hit, so one blow kills. With exp 7 the kill leaves
    // the score at 0; the second part sets exp to 0, and the same enemy pays its score of 100.
    enemy_->life = 10;
    enemy_->exp = 7;
    enemy_->score = 100;
    app_->status->score = 0;
    ASSERT_EQ(Hit("PLAYER", "ENEMY_5"), 1);
    ASSERT_TRUE(enemy_->dying);
    EXPECT_EQ(app_->status->score, 0);
    EXPECT_EQ(stage_->popNumbers[0].type, kPopDamageDealt);
    EXPECT_EQ(stage_->popNumbers[1].type, kPopExp);
    EXPECT_EQ(stage_->popNumbers[1].value, 7);
    EXPECT_EQ(stage_->popNumbers[1].timer, 96);
    EXPECT_EQ(app_->status->meleeHits[1], 1);
    EXPECT_EQ(app_->status->damageDealt[1], 23);
    EXPECT_EQ(heroine_->attackCooldown, 40);
    EXPECT_EQ(heroine_->attackSucceeded, 10);

    enemy_->life = 10;
    enemy_->dying = 0;
    enemy_->exp = 0;
    enemy_->invincible = 0;
    Draws({});
    ASSERT_EQ(Hit("P_BULLET", "ENEMY_5"), 1);
    EXPECT_EQ(app_->status->score, 100);
    EXPECT_EQ(app_->status->heavyShots[1], 1);
}

TEST_F(ResolveHitTest, BusyPopNumbersLoseTheDisplayNotTheDamage) {
    // A running timer keeps a pop number taken, so none is free. The hit still takes 23 and counts
    // in meleeHits, but damageDealt stays 0 when no number can be shown.
    for (PopNumber& p : stage_->popNumbers) p.timer = 5;
    enemy_->life = 10;
    enemy_->exp = 7;
    ASSERT_EQ(Hit("PLAYER", "ENEMY_5"), 1);
    EXPECT_EQ(enemy_->taken, 23);
    EXPECT_EQ(app_->status->meleeHits[1], 1);
    EXPECT_EQ(app_->status->damageDealt[1], 0);
    for (const PopNumber& p : stage_->popNumbers) EXPECT_NE(p.type, kPopExp);

    Draws({});
    ASSERT_EQ(Hit("ENEMY_5", "PLAYER"), 1);
    EXPECT_EQ(app_->status->damageTaken[1], 0);
}

TEST_F(ResolveHitTest, ShotWeightEtherGaugeAndStatisticsBounds) {
    enemy_->life = 100000;
    // The border between light and heavy lies between 15 and 16. The second shot lands without a
    // reset of invincible, so a shot does not shield the enemy as the melee hit below does.
    stage_->bullets[0].attack = 15;
    ASSERT_EQ(Hit("P_BULLET", "ENEMY_5"), 1);
    stage_->bullets[0].attack = 16;
    Draws({});
    ASSERT_EQ(Hit("P_BULLET", "ENEMY_5"), 1);
    EXPECT_EQ(app_->status->lightShots[1], 1);
    EXPECT_EQ(app_->status->heavyShots[1], 1);

    heroine_->etherGauge = 2990;
    enemy_->invincible = 0;
    Draws({});
    ASSERT_EQ(Hit("PLAYER", "ENEMY_5"), 1);
    EXPECT_EQ(heroine_->etherGauge, 3000);
    EXPECT_EQ(enemy_->invincible, 30);

    // A chapter outside the statistics tables is not indexed.
    app_->status->chapter = 99;
    enemy_->invincible = 0;
    Draws({});
    EXPECT_EQ(Hit("PLAYER", "ENEMY_5"), 1);
    stage_->currentBullet = nullptr;
    EXPECT_EQ(Hit("P_BULLET", "ENEMY_5"), 0);
}

TEST_F(ResolveHitTest, CoincidentAgentsGetARandomHorizontalPush) {
    // With both agents in one place the direction between them has length zero, and normalising it
    // would give NaN. The push must still be as long as knockBack, 2.
    enemy_->pos[0] = heroine_->pos[0];
    heroine_->knockBack = 2;
    ASSERT_EQ(Hit("PLAYER", "ENEMY_5"), 1);
    EXPECT_FALSE(std::isnan(enemy_->push.x) || std::isnan(enemy_->push.z));
    EXPECT_NEAR(std::hypot(enemy_->push.x, enemy_->push.z), 2.0, 1e-4);
    EXPECT_EQ(enemy_->push.y, 0);
    EXPECT_FLOAT_EQ(stage_->popNumbers[0].velocity[1], 3);
}

TEST_F(ResolveHitTest, HugeAttackClampsToInt32) {
    // Damage built from these values leaves the int32 range; without the clamp it could wrap to a
    // negative number.
    enemy_->life = INT32_MAX;
    heroine_->attack = INT32_MAX;
    app_->status->level = INT32_MAX;
    ASSERT_EQ(Hit("PLAYER", "ENEMY_5"), 1);
    EXPECT_EQ(enemy_->taken, INT32_MAX);
}

TEST_F(ResolveHitTest, MeleeStartsTheAttackersSparkAtTheHitPoint) {
    PackWriter w;
    w.Add("Effect\\Spark.lua", "function Proc() end");
    Mount(w);
    stage_->LoadEffectTypes();
    std::snprintf(heroine_->hitEffect, kHitEffectSize, "spark");
    heroine_->destYpr[0] = 0.75f;
    heroine_->knockBack = 1;
    heroine_->boundsHalfExtent[1] = 0.5f;
    heroine_->hitSE = 31;  // an empty slot plays nothing
    ASSERT_EQ(Hit("PLAYER", "ENEMY_5"), 1);
    EffectInstance* spark = stage_->effectInstances[0];
    ASSERT_NE(spark, nullptr);
    EXPECT_FLOAT_EQ(spark->ypr[0], 0.75f);
    EXPECT_FLOAT_EQ(spark->pos[0], 1.5f) << "P = heroine + 1.5 k + half height";
    EXPECT_FLOAT_EQ(spark->pos[1], heroine_->pos[1] + 0.5f);
    EXPECT_FLOAT_EQ(stage_->popNumbers[0].position[0], 1.5f);
    stage_->ReleaseEffectTypes();
}

TEST_F(ResolveHitTest, NamedPartsAddTheirGuardThroughTheStruckObject) {
    app_->physics = new Physics;
    ASSERT_TRUE(app_->physics->Init());
    ASSERT_TRUE(app_->physics->CreateScene());
    phys::Scene& scene = *app_->physics->scene;
    auto actor = [&]() {
        phys::Actor* a = scene.CreateActor(phys::MakeActorDesc(
            phys::BoxShape(phys::Vec3{0.5f, 0.5f, 0.5f}, 7), phys::KinematicBody(), phys::IdentityPose()));
        // Both actors carry the agent's name, so the name cannot tell arm from body; the actor
        // pointer held by each C3DPhyobj does.
        a->SetName("ENEMY_5");
        return a;
    };
    phys::Actor* bodyActor = actor();
    phys::Actor* armActor = actor();
    enemy_->shotTarget = 2;
    enemy_->model = new C3DModel;
    C3DPhyobj* body = new C3DPhyobj;
    std::snprintf(body->name, sizeof(body->name), "body");
    body->actor = bodyActor;
    C3DPhyobj* arm = new C3DPhyobj;
    std::snprintf(arm->name, sizeof(arm->name), "arm");
    arm->actor = armActor;
    enemy_->model->phyobjs = {body, arm};
    std::snprintf(enemy_->partName[2], kPartNameSize, "arm");
    enemy_->partGuard[2] = 3;

    EXPECT_EQ(ResolveEnemyHit(stage_, "PLAYER", bodyActor), 0) << "not one of the named parts";
    EXPECT_EQ(enemy_->hits, 0);
    ASSERT_EQ(ResolveEnemyHit(stage_, "PLAYER", armActor), 1);
    EXPECT_EQ(enemy_->taken, 20) << "the part's guard 3 applies";
    EXPECT_EQ(ResolveEnemyHit(stage_, "PLAYER", nullptr), 0);
    stage_->state = kStageEvent;
    // Cleared so that the event state causes the refusal, not the invincibility left by the arm
    // hit.
    enemy_->invincible = 0;
    EXPECT_EQ(ResolveEnemyHit(stage_, "PLAYER", armActor), 0);
    // The agent's objects leave the scene before it goes.
    stage_->ReleaseAgents();
}
