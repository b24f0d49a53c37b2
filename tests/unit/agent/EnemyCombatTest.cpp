// Strikes and deaths: the enemy's damage and fade, its ether orbs and dead event, and the
// attack boxes of both sides reaching the hit resolution with the demo models in Bullet.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "agent/AgentFixture.h"
#include "engine/graphics/Graphics.h"
#include "engine/model/C3DModel.h"
#include "engine/physics/C3DPhyobj.h"
#include "engine/physics/Physics.h"
#include "platform/physics/Actor.h"
#include "platform/physics/Scene.h"
#include "stage/HitSeams.h"
#include "stage/effect/EffectData.h"
#include "stage/effect/EffectInstance.h"

namespace {

// What the seams were called with.
struct SeamCall {
    std::string first, second;
    float y;
};
std::vector<SeamCall> gCalls;

int32_t RecordHit(const char* attacker, MainPhase*, const char* struck, int32_t, int32_t) {
    gCalls.push_back({attacker, struck, 0});
    return 1;
}
int32_t RecordEnemyHit(MainPhase*, const char* attacker, phys::Actor* actor) {
    gCalls.push_back({attacker, actor && actor->Name() ? actor->Name() : "", 0});
    return 1;
}
int32_t RecordEffect(const char* type, float, float y, float, float, float, float) {
    gCalls.push_back({type, "", y});
    return 0;
}

class Combat : public AgentFixture {
protected:
    void SetUp() override {
        AgentFixture::SetUp();
        gCalls.clear();
        gResolveHit = RecordHit;
        gResolveEnemyHit = RecordEnemyHit;
        gSpawnEffect = RecordEffect;
        stage_->state = kStagePlay;
    }
    void TearDown() override {
        gResolveHit = ResolveHit;
        gResolveEnemyHit = ResolveEnemyHit;
        gSpawnEffect = SpawnEffect;
        stage_->ReleaseAgents();
        AgentFixture::TearDown();
    }
    EnemyAgent* Enemy(int32_t slot) {
        EnemyAgent* e = Place<EnemyAgent>(slot);
        e->life = e->maxLife = 10;
        e->pos[1] = 2;
        e->boundsHalfExtent[1] = 1;
        e->area = 3;
        e->deadFlag = 40;
        return e;
    }
};

TEST_F(Combat, ADeathWithoutADeadStateFadesAndRemoves) {
    EnemyAgent* e = Enemy(5);
    e->Damage(10, gpu::Vector3{0, 0, 0});
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].first, "MonsterDeadA");
    EXPECT_FLOAT_EQ(gCalls[0].y, 2.5f);
    EXPECT_EQ(e->dying, 1);
    EXPECT_EQ(e->deathTimer, 30);
    e->Damage(10, gpu::Vector3{0, 0, 0});  // dying: ignored
    EXPECT_EQ(gCalls.size(), 1u);
    e->gravity = 0;
    for (int frame = 0; frame < 29; ++frame) stage_->UpdateAgents();
    EXPECT_EQ(e->deathTimer, 1);
    EXPECT_EQ(app_->status->killed[5], 0);
    stage_->UpdateAgents();
    EXPECT_EQ(stage_->agents[5], nullptr);
    EXPECT_EQ(app_->status->killed[5], 3);
    EXPECT_NE(app_->status->flags[1] & (1u << 8), 0u);
}

TEST_F(Combat, ADeathWithADeadStateOnlySwitchesState) {
    EnemyAgent* e = Enemy(5);
    e->deadState = 7;
    e->Damage(20, gpu::Vector3{0, 0, 0});
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(e->state, 7);
    e->gravity = 0;
    for (int frame = 0; frame < 40; ++frame) stage_->UpdateAgents();
    ASSERT_EQ(stage_->agents[5], e);
    EXPECT_EQ(app_->status->flags[1], 0u);
}

TEST_F(Combat, HitsInTheFlashTimeAndKnocksWithoutGravity) {
    struct Case {
        const char* what;
        int32_t gravity, flash, damageState;
        float knock;
        int32_t wantLife, wantState;
        float wantVelX, wantVelY;
    };
    const Case cases[] = {
        {"light", 1, 0, 4, 0.8f, 7, 0, 0.08f, 0},
        {"heavy", 1, 0, 4, 0.81f, 7, 4, 0.081f, 0.0405f},
        {"heavy without a damage State", 1, 0, 0, 2, 7, 0, 0.2f, 0.1f},
        {"no gravity, no knock", 0, 0, 4, 2, 7, 0, 0, 0},
        {"in the flash time", 1, 5, 4, 2, 10, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EnemyAgent* e = Enemy(6);
        e->gravity = c.gravity;
        e->flash = c.flash;
        e->damageState = c.damageState;
        e->Damage(3, gpu::Vector3{c.knock, 0, 0});
        EXPECT_EQ(e->life, c.wantLife) << c.what;
        EXPECT_EQ(e->state, c.wantState) << c.what;
        EXPECT_NEAR(e->vel[0], c.wantVelX, 1e-5) << c.what;
        EXPECT_NEAR(e->vel[1], c.wantVelY, 1e-5) << c.what;
        EXPECT_EQ(e->flash, c.flash ? c.flash : 20) << c.what;
        delete e;
        stage_->agents[6] = nullptr;
    }
}

TEST_F(Combat, OrbsAsManyAsAreFreeAndTheDeadEvent) {
    for (int i = 3; i < kEtherOrbs; ++i) stage_->etherOrbs[i].state = kOrbHoming;
    stage_->map = new Map;
    EnemyAgent* e = Enemy(5);
    e->etherDrop = 5;
    e->deadEvent = 12;
    e->exp = 4;
    e->Damage(99, gpu::Vector3{0, 0, 0});
    for (int i = 0; i < 3; ++i) {
        const EtherOrb& orb = stage_->etherOrbs[i];
        EXPECT_EQ(orb.state, kOrbWaiting);
        EXPECT_LT(orb.delay, 16);
        EXPECT_NEAR(orb.trail[0][1], 2.5f, 0.25f);
        EXPECT_EQ(orb.trail[7][0], orb.trail[0][0]);
    }
    EXPECT_EQ(stage_->map->eventActive, 1);
    EXPECT_EQ(stage_->map->eventNumber, 12);
    EXPECT_EQ(app_->status->kills[1], 1);
    EXPECT_EQ(app_->status->expKills[1], 1);
}

// The demo heroine and Golem in a real scene.
class Strikes : public Combat {
protected:
    void SetUp() override {
        Combat::SetUp();
        MountBuiltPack();
        app_->physics = new Physics;
        ASSERT_TRUE(app_->physics->Init());
        ASSERT_TRUE(app_->physics->CreateScene());
        golem_ = new EnemyAgent;
        golem_->slot = 1;
        stage_->agents[1] = golem_;
        golem_->Init("Golem", 0, 0);
        ASSERT_EQ(golem_->model->loaded, 1);
        heroine_ = new PlayerAgent;
        stage_->agents[0] = heroine_;
    }
    // The first physics object of the model in the group, at its actor's place.
    static bool Where(C3DModel* model, int32_t group, float at[3]) {
        for (C3DPhyobj* o : model->phyobjs) {
            if (o->group == group && o->actor) {
                phys::Pose p = o->actor->GlobalPose();
                at[0] = p.position.x, at[1] = p.position.y, at[2] = p.position.z;
                return true;
            }
        }
        return false;
    }
    EnemyAgent* golem_ = nullptr;
    PlayerAgent* heroine_ = nullptr;
};

TEST_F(Strikes, ABiteReachesTheHitResolutionWithBothNames) {
    float arm[3];
    ASSERT_TRUE(Where(golem_->model, 11, arm));
    heroine_->pos[0] = arm[0];
    heroine_->pos[1] = arm[1] - 1.0f;
    heroine_->pos[2] = arm[2];
    heroine_->Load(0);
    ASSERT_EQ(heroine_->loaded, 1);
    EXPECT_STREQ(heroine_->model->shapeName, "PLAYER");
    app_->physics->scene->Simulate(1.0f / 60.0f);
    golem_->attack = 5;
    golem_->Update();
    ASSERT_FALSE(gCalls.empty());
    EXPECT_EQ(gCalls[0].first, "ENEMY_1");
    EXPECT_EQ(gCalls[0].second, "PLAYER");
    gCalls.clear();
    golem_->attackCooldown = 3;
    golem_->Update();
    EXPECT_TRUE(gCalls.empty());
}

// The bite box strikes with the size of the box it was made from: her lowest shape just
// above its top is out of reach, just below it is bitten.
TEST_F(Strikes, ABiteBoxReachesAsFarAsItsOwnBox) {
    heroine_->Load(0);
    ASSERT_EQ(heroine_->loaded, 1);
    const float sole = heroine_->boundsCentre[1] - heroine_->boundsHalfExtent[1] - heroine_->pos[1];
    golem_->gravity = 0;
    golem_->state = -1;  // a State without a callback: it stands as it is
    for (float gap : {0.05f, -0.05f}) {
        SCOPED_TRACE(gap);
        app_->physics->scene->Simulate(1.0f / 60.0f);
        float arm[3];
        ASSERT_TRUE(Where(golem_->model, 11, arm));
        const float top = arm[1] + 0.3f;  // the arm box is a cube of half size 0.3
        float at[3] = {arm[0], top + gap - sole, arm[2]};
        heroine_->model->PlacePhyobjs(at, heroine_->rotation);
        heroine_->model->MovePhyobjActors();
        app_->physics->scene->Simulate(1.0f / 60.0f);
        gCalls.clear();
        gCurrentAgentSlot = 1;
        golem_->attack = 5;
        golem_->Update();
        EXPECT_EQ(gCalls.size(), gap > 0 ? 0u : 1u);
    }
}

// A chaser next to her stops and bites: the bite reaches her through its window, frames 20
// to 29 of the State, and on no frame before it.
TEST_F(Strikes, AChasersBiteReachesHerInItsWindow) {
    heroine_->pos[0] = 0.85f;
    heroine_->pos[1] = 0.0f;
    heroine_->Load(0);
    ASSERT_EQ(heroine_->loaded, 1);
    app_->physics->scene->Simulate(1.0f / 60.0f);
    golem_->gravity = 0;
    golem_->pos[1] = 0.0f;
    golem_->state = 3;
    std::vector<int32_t> bitten;
    for (int frame = 0; frame < 60; ++frame) {
        size_t before = gCalls.size();
        gCurrentAgentSlot = 1;  // as the stage sets it for the agent it updates
        golem_->Update();
        app_->physics->scene->Simulate(1.0f / 60.0f);
        if (gCalls.size() > before) {
            bitten.push_back(golem_->counter);
            EXPECT_EQ(gCalls.back().first, "ENEMY_1");
            EXPECT_EQ(gCalls.back().second, "PLAYER");
        }
    }
    std::vector<int32_t> window;
    for (int32_t c = 20; c < 30; ++c) window.push_back(c);
    EXPECT_EQ(bitten, window);
}

// A boss's slam lands at frame 30 of its bite (State 10) and sends one shock wave out from
// where it stands, on that frame and no other.
TEST_F(Strikes, ABossSlamSendsOneShockWaveFromItsFeet) {
    app_->graphics = new Graphics;
    stage_->LoadEffectTypes();
    heroine_->pos[0] = 0.85f;
    heroine_->Load(0);
    ASSERT_EQ(heroine_->loaded, 1);
    golem_->gravity = 0;
    golem_->pos[0] = 0.0f;
    golem_->pos[1] = 0.0f;
    golem_->pos[2] = 0.0f;
    golem_->state = 10;
    std::vector<int32_t> spawnedAt;
    const EffectInstance* wave = nullptr;
    float feet[3] = {0, 0, 0};
    for (int frame = 0; frame < 90 && golem_->state == 10; ++frame) {
        gCurrentAgentSlot = 1;
        golem_->Update();
        app_->physics->scene->Simulate(1.0f / 60.0f);
        for (const EffectInstance* instance : stage_->effectInstances) {
            if (!instance || instance == wave || std::string(instance->type->name) != "SHOCKWAVE")
                continue;
            spawnedAt.push_back(golem_->counter);
            wave = instance;
            std::memcpy(feet, golem_->pos, sizeof(feet));
        }
    }
    EXPECT_EQ(spawnedAt, std::vector<int32_t>{30});
    ASSERT_NE(wave, nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(wave->pos[i], feet[i], 1e-4f) << i;
    EXPECT_EQ(LogText().find("Error"), std::string::npos) << LogText();
    stage_->ReleaseEffectTypes();
}

TEST_F(Strikes, HerSwingReachesTheEnemyHitResolution) {
    heroine_->Load(0);
    ASSERT_EQ(heroine_->loaded, 1);
    heroine_->gravity = 0;
    heroine_->attack = 10;
    heroine_->Update();
    ASSERT_FALSE(gCalls.empty());
    EXPECT_EQ(gCalls[0].first, "PLAYER");
    EXPECT_EQ(gCalls[0].second, "ENEMY_1");
    gCalls.clear();
    stage_->state = kStageEvent;
    heroine_->Update();
    EXPECT_TRUE(gCalls.empty());
}

}  // namespace

namespace {

// The Golem's warden role (State 11): its body and arm are targets of their own, the arm
// guards harder against shots, and it turns shots back one second in every three.
TEST_F(Strikes, AWardenOffersItsPartsAndTurnsShotsBackWithItsGuardUp) {
    golem_->state = 11;
    golem_->counter = 0;
    std::vector<int32_t> reflecting;
    for (int frame = 0; frame < 200; ++frame) {
        golem_->Update();
        reflecting.push_back(golem_->etherReflect);
    }
    EXPECT_EQ(golem_->state, 11);
    EXPECT_EQ(golem_->shotTarget, 2);
    EXPECT_STREQ(golem_->partName[0], "Root");
    EXPECT_STREQ(golem_->partName[1], "Arm");
    EXPECT_EQ(golem_->partEtherGuard[1], 4);
    EXPECT_EQ(golem_->partGuard[1], 4);
    // Counter 1 to 119 with its guard down, 120 to 179 up, then down again.
    EXPECT_EQ(reflecting[0], 0);
    EXPECT_EQ(reflecting[118], 0);
    EXPECT_EQ(reflecting[119], 1);
    EXPECT_EQ(reflecting[178], 1);
    EXPECT_EQ(reflecting[179], 0);
    // Its named parts are real shapes of its model, so shots and locks can find them.
    for (const char* part : {"Root", "Arm"}) {
        bool found = false;
        for (C3DPhyobj* o : golem_->model->phyobjs) found = found || std::strcmp(o->name, part) == 0;
        EXPECT_TRUE(found) << part;
    }
    EXPECT_EQ(LogText().find("Error"), std::string::npos) << LogText();
}

TEST_F(Strikes, EachHeroineLoadsHerOwnFolderAndScripts) {
    const char* folders[] = {"Agent\\Serka", "Agent\\YSA"};
    for (int32_t hero : {0, 1}) {
        delete stage_->agents[0];
        heroine_ = new PlayerAgent;
        stage_->agents[0] = heroine_;
        app_->status->heroine = hero;
        app_->status->maxLife = 100;
        heroine_->Load(0);
        EXPECT_STREQ(heroine_->folder, folders[hero]);
        ASSERT_EQ(heroine_->model->loaded, 1) << hero;
        EXPECT_NE(heroine_->lua, nullptr) << hero;
        EXPECT_NE(heroine_->eventLua, nullptr) << hero;
        EXPECT_EQ(heroine_->life, 100);
        // Her script gives her States in which she can be hurt and can fall.
        EXPECT_NE(heroine_->damageState, 0);
        EXPECT_NE(heroine_->fallState, 0);
        EXPECT_NE(heroine_->deadState, 0);
        // She stands on her soles: her lowest body shape ends just above her origin.
        EXPECT_GE(heroine_->boundsCentre[1] - heroine_->boundsHalfExtent[1], heroine_->pos[1] - 0.01f);
        EXPECT_LE(heroine_->boundsCentre[1] - heroine_->boundsHalfExtent[1], heroine_->pos[1] + 0.25f);
    }
    EXPECT_EQ(LogText().find("Error"), std::string::npos) << LogText();
}

}  // namespace

namespace {

// The heroine on a floor among the shapes she touches.
class Touches : public Strikes {
protected:
    void SetUp() override {
        Strikes::SetUp();
        golem_->pos[0] = 50;  // out of the way unless a test brings it
        golem_->PlaceAndReadBounds();
        golem_->model->MovePhyobjActors();
        stage_->map = new Map;
        Box(-10, -1, -10, 10, 0, 10, 5, "floor");
        app_->status->maxLife = 100;
        heroine_->Load(0);
        ASSERT_EQ(heroine_->loaded, 1);
        heroine_->pos[1] = 0;
    }
    phys::Actor* Box(float x0, float y0, float z0, float x1, float y1, float z1, uint32_t group,
                     const char* name) {
        phys::Pose pose = phys::IdentityPose();
        pose.position = phys::Vec3{(x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2};
        phys::ShapeDesc shape =
            phys::BoxShape(phys::Vec3{(x1 - x0) / 2, (y1 - y0) / 2, (z1 - z0) / 2}, group);
        phys::Actor* actor =
            app_->physics->scene->CreateActor(phys::MakeActorDesc(shape, phys::KinematicBody(), pose));
        actor->SetName(name);
        return actor;
    }
    void Frame() {
        stage_->lastEther = heroine_->ether;
        heroine_->Update();
        app_->physics->scene->Simulate(1.0f / 60.0f);
    }
};

TEST_F(Touches, AnEventShapeStartsItsEventOnce) {
    // Names without two leading digits name no event.
    Box(-1, 0, -1, 1, 2, 1, 9, "5");
    Box(-1, 0, -1, 1, 2, 1, 9, "-3");
    Frame();
    EXPECT_EQ(stage_->map->eventActive, 0);
    EXPECT_EQ(heroine_->lastEventShape, 0);
    Box(-1, 0, -1, 1, 2, 1, 9, "05");
    Frame();
    EXPECT_EQ(stage_->map->eventActive, 1);
    EXPECT_EQ(stage_->map->eventNumber, 5);
    stage_->map->eventActive = 0;
    Frame();
    EXPECT_EQ(stage_->map->eventActive, 0);
}

TEST_F(Touches, AWindShapePushesTheNextFrame) {
    phys::Actor* partial = Box(-1, 0, -1, 1, 2, 1, 12, "2");
    heroine_->gravity = 0;
    Frame();
    EXPECT_NEAR(heroine_->windPush[0], 0.4f, 1e-6);  // the missing numbers read 0
    EXPECT_EQ(heroine_->windPush[1], 0.0f);
    EXPECT_EQ(heroine_->windPush[2], 0.0f);
    app_->physics->scene->ReleaseActor(*partial);
    Box(-1, 0, -1, 1, 2, 1, 12, "3 0 -1");
    Frame();
    EXPECT_NEAR(heroine_->windPush[0], 0.6f, 1e-6);
    EXPECT_NEAR(heroine_->windPush[2], -0.2f, 1e-6);
    float x = heroine_->pos[0], z = heroine_->pos[2];
    Frame();
    EXPECT_NEAR(heroine_->pos[0] - x, 0.016f * 0.2f * 3, 1e-5);
    EXPECT_NEAR(heroine_->pos[2] - z, 0.016f * 0.2f * -1, 1e-5);
}

TEST_F(Touches, AHazardHurtsOnlyOnAFrameEtherWasSpent) {
    Box(-1, 0, -1, 1, 2, 1, 17, "spikes");
    Frame();
    EXPECT_EQ(heroine_->life, 100);
    stage_->lastEther = heroine_->ether + 1;
    heroine_->Update();
    EXPECT_EQ(heroine_->life, 99);
    EXPECT_EQ(app_->status->damageTaken[1], 1);
}

TEST_F(Touches, BelowTwentySheFalls) {
    heroine_->pos[1] = -25;
    Frame();
    EXPECT_EQ(heroine_->mainState, heroine_->fallState);
    EXPECT_EQ(stage_->gameOverTimer, 240);
}

TEST_F(Touches, EnemyBodiesStopHerOnlyInTheirCollisionMode) {
    for (int32_t mode = 0; mode < 4; ++mode) {
        golem_->pos[0] = 0.55f;
        golem_->pos[1] = 0;
        golem_->collisionMode = mode;
        golem_->PlaceAndReadBounds();
        golem_->model->MovePhyobjActors();
        heroine_->pos[0] = 0;
        heroine_->pos[1] = 0;
        app_->physics->scene->Simulate(1.0f / 60.0f);
        Frame();
        if (mode == 2)
            EXPECT_LT(heroine_->pos[0], -0.02f) << mode;
        else
            EXPECT_NEAR(heroine_->pos[0], 0.0f, 0.01f) << mode;
    }
}

}  // namespace

namespace {

// Her sideways push-out rays run through the middle of her bounds, so a step lower than that
// is climbed (pushed up onto it) and a higher one stops her walk.
TEST_F(Touches, AStepAboveHerMiddleStopsAWalkAndALowerOneIsClimbed) {
    phys::Actor* low = Box(1, 0, -10, 2, 0.5f, 10, 5, "MapObject");
    for (int frame = 0; frame < 8; ++frame) {
        heroine_->vel[0] = 0.2f / 0.8f;
        Frame();
    }
    EXPECT_GT(heroine_->pos[1], 0.3f);
    app_->physics->scene->ReleaseActor(*low);
    Box(1, 0, -10, 2, 0.75f, 10, 5, "MapObject");
    for (float speed : {0.1f, 0.2f}) {
        heroine_->pos[0] = 0;
        heroine_->pos[1] = 0;
        for (int frame = 0; frame < 30; ++frame) {
            heroine_->vel[0] = speed / 0.8f;  // what is left after the frame's damping
            Frame();
        }
        EXPECT_LT(heroine_->pos[0], 1.0f) << speed;
        EXPECT_LT(heroine_->pos[1], 0.1f) << speed;
    }
}

}  // namespace

namespace {

// The lowest point of an agent's body shapes above its origin.
float BodyBottom(const BaseAgent& a) {
    return a.boundsCentre[1] - a.boundsHalfExtent[1] - a.pos[1];
}

// Beaten, each heroine lies down on the floor where she stood, her body no lower than it
// stood, and stays there; so does the Golem in its beaten State.
TEST_F(Touches, TheBeatenLieOnTheFloor) {
    for (int32_t hero : {0, 1}) {
        SCOPED_TRACE(hero);
        delete stage_->agents[0];
        heroine_ = new PlayerAgent;
        stage_->agents[0] = heroine_;
        app_->status->heroine = hero;
        heroine_->Load(0);
        ASSERT_EQ(heroine_->loaded, 1);
        for (int frame = 0; frame < 10; ++frame) Frame();
        ASSERT_EQ(heroine_->onGround, 1);
        const float standing = BodyBottom(*heroine_), y = heroine_->pos[1];
        heroine_->Damage(heroine_->life, gpu::Vector3{0, 0, 0});
        ASSERT_EQ(heroine_->mainState, heroine_->deadState);
        for (int frame = 0; frame < 60; ++frame) Frame();
        EXPECT_LT(heroine_->boundsHalfExtent[1], 0.3f) << "lying";
        EXPECT_NEAR(BodyBottom(*heroine_), standing, 0.05f);
        EXPECT_NEAR(heroine_->pos[1], y, 0.05f);
        EXPECT_EQ(heroine_->onGround, 1);
    }
    golem_->pos[0] = 3;
    golem_->pos[1] = 0;
    for (int frame = 0; frame < 70; ++frame) {
        gCurrentAgentSlot = 1;
        if (frame == 10) {
            ASSERT_EQ(golem_->onGround, 1);
            golem_->state = 2;
            golem_->counter = 0;
        }
        golem_->Update();
        app_->physics->scene->Simulate(1.0f / 60.0f);
    }
    EXPECT_EQ(golem_->state, 2);
    EXPECT_LT(golem_->boundsHalfExtent[1], 0.6f) << "lying";
    EXPECT_GT(golem_->boundsCentre[1] - golem_->boundsHalfExtent[1], -0.05f);
    EXPECT_EQ(golem_->onGround, 1);
}

}  // namespace
