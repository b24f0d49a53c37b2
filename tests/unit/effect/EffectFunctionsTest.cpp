// The effect scripts' host functions: the vertices the drawing path is handed, the rotation,
// agent queries, and hostile arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <lua.hpp>
#include <string>
#include <vector>

#include "agent/AgentFixture.h"
#include "engine/Random.h"
#include "engine/ScriptState.h"
#include "engine/graphics/Graphics.h"
#include "engine/model/C3DModel.h"
#include "engine/physics/C3DPhyobj.h"
#include "engine/physics/Physics.h"
#include "platform/gpu/Texture.h"
#include "platform/physics/Actor.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Scene.h"
#include "stage/effect/EffectData.h"
#include "stage/effect/EffectDrawPath.h"
#include "stage/effect/EffectInstance.h"
#include "stage/effect/PointListRegistry.h"
#include "stage/script/EffectScript.h"
#include "stage/script/HostFunctions.h"

namespace {

// Checks the script functions through the vertices they hand to the drawing path and the globals a
// script leaves behind. EffectFunctionsTest registers the function table in a new Lua state,
// points the current type and instance at its own objects and gathers copies of the captured draws
// in draws_. EffectCollisionTest adds a physics scene and agents that count hits; its tests place
// bodies or agents, fill the shot record, then query, and a query reads the record filled last.
// Draws pile up across calls within a test, so checks index them in call order.
struct Captured {
    std::vector<EffectVertex> vertices;
    std::vector<uint32_t> indices;
    int32_t blend, depthTest;
};

const float kU0 = 0.5f / 64, kU1 = 63.5f / 64;

}  // namespace

class EffectFunctionsTest : public AgentFixture {
protected:
    void SetUp() override {
        AgentFixture::SetUp();
        app_->graphics = new Graphics;  // no device: the draws stop after the capture
        type_ = new EffectData;
        type_->lua = NewScriptState();
        type_->loaded = 1;
        size_t count = 0;
        const HostFunction* table = EffectFunctionTable(count);
        RegisterHostFunctions(type_->lua, table, count);
        texture_ = new gpu::Texture(64, 64, gpu::TextureFormat::A8R8G8B8, false);
        // Only slot 0 is given a texture here, so a draw that names slot 7 finds it empty. The
        // fixture keeps ownership and takes the pointer out again before deleting the type.
        type_->texture[0] = texture_;
        instance_ = EffectInstance{};
        // The functions get no instance argument; they find the type and instance through these
        // two globals, which must be set before a script runs.
        gCurrentEffectType = type_;
        gCurrentEffectInstance = &instance_;
        SetEffectDrawCapture([this](const EffectDrawCall& call) {
            draws_.push_back(Captured{*call.vertices, *call.indices, call.blend, call.depthTest});
        });
    }
    void TearDown() override {
        SetEffectDrawCapture(nullptr);
        type_->texture[0] = nullptr;
        delete type_;
        delete texture_;
        gCurrentEffectType = nullptr;
        gCurrentEffectInstance = nullptr;
        AgentFixture::TearDown();
    }
    void Lua(const std::string& code) {
        ASSERT_EQ(luaL_dostring(type_->lua, code.c_str()), 0) << lua_tostring(type_->lua, -1);
    }
    double Global(const char* name) {
        lua_getglobal(type_->lua, name);
        double v = lua_tonumber(type_->lua, -1);
        lua_pop(type_->lua, 1);
        return v;
    }

    EffectData* type_ = nullptr;
    gpu::Texture* texture_ = nullptr;
    EffectInstance instance_{};
    std::vector<Captured> draws_;
};

TEST_F(EffectFunctionsTest, FrustumModesCountsCoordinatesAndFadedRings) {
    // x,y,z, yaw,pitch,roll, rTop,rBottom,height, n, t, mode, u,v,uw,vh, A,R,G,B, blend
    Lua("DrawFrustum(0,0,0, 0,0,0, 1,1,2, 4, 0, 0, 0,0,63,63, 255,10,20,30, 1)");
    Lua("DrawFrustum(0,0,0, 0,0,0, 1,2,2, 4, 0, 1, 0,0,63,63, 255,10,20,30, 1)");
    Lua("DrawFrustum(0,0,0, 0,0,0, 1,2,2, 4, 0, 2, 0,0,63,63, 255,10,20,30, 1)");
    Lua("DrawFrustum(0,0,0, 0,0,0, 1,2,2, 0, 0, 0, 0,0,63,63, 255,10,20,30, 1)");
    Lua("DrawFrustum(0,0,0, 0,0,0, 1,2,2, 4, 7, 0, 0,0,63,63, 255,10,20,30, 1)");
    ASSERT_EQ(draws_.size(), 3u) << "n 0 and an empty slot draw nothing";
    const Captured& m0 = draws_[0];
    ASSERT_EQ(m0.vertices.size(), 16u);
    ASSERT_EQ(m0.indices.size(), 24u);
    EXPECT_EQ(std::vector<uint32_t>(m0.indices.begin(), m0.indices.begin() + 6),
              (std::vector<uint32_t>{0, 2, 1, 2, 3, 1}));
    // In mode 0 one quad already spans the whole texture rectangle: vertices 0 and 3 are opposite
    // corners.
    EXPECT_FLOAT_EQ(m0.vertices[0].u, kU0);
    EXPECT_FLOAT_EQ(m0.vertices[0].v, kU1);
    EXPECT_FLOAT_EQ(m0.vertices[3].u, kU1);
    EXPECT_FLOAT_EQ(m0.vertices[3].v, kU0);
    EXPECT_FLOAT_EQ(m0.vertices[0].y, 1);
    EXPECT_FLOAT_EQ(m0.vertices[1].y, -1);
    EXPECT_EQ(m0.vertices[0].color, 0xFF0A141Eu);
    EXPECT_EQ(m0.blend, 1);

    const Captured& m1 = draws_[1];
    // Quad 1 of 4: s from 1/4 to 2/4.
    EXPECT_FLOAT_EQ(m1.vertices[4].u, (0.25f * 63 + 0.5f) / 64);
    // Vertex 5 is the bottom end of the edge that starts at vertex 4, at the same angle, yet it
    // has the u of the quad's end, 2/4: u runs from top to bottom within a quad.
    EXPECT_FLOAT_EQ(m1.vertices[5].u, (0.5f * 63 + 0.5f) / 64);
    // Twice the cosine of a quarter turn is almost 0, where EXPECT_FLOAT_EQ allows hardly any
    // difference, so the digits of 6.28318 matter: a longer pi gives another value.
    EXPECT_FLOAT_EQ(m1.vertices[5].x, 2 * std::cos(6.28318f / 4));

    const Captured& m2 = draws_[2];
    // Mode 2 stacks 4 rings of 4 quads: 4 * 4 * 4 = 64 vertices. Each ring takes 16, so ring 1
    // starts at 16 and ring 3 at 48.
    ASSERT_EQ(m2.vertices.size(), 64u);
    EXPECT_EQ(m2.vertices[0].color, 0xFF000000u) << "ring 0 top keeps only alpha";
    EXPECT_EQ(m2.vertices[1].color, 0xFF0A141Eu);
    EXPECT_EQ(m2.vertices[48 + 1].color, 0xFF000000u) << "ring 3 bottom keeps only alpha";
    EXPECT_EQ(m2.vertices[48].color, 0xFF0A141Eu);
    EXPECT_FLOAT_EQ(m2.vertices[16].x, 1.25f);
}

TEST_F(EffectFunctionsTest, PartialRingWithOneSegmentFadesOnlyItsStart) {
    Lua("DrawFrustumEx(0,0,0, 0,0,0, 1,1,2, 1, 0, 0, 0,0,63,63, 128,255,255,255, 1, 0, 1.5)");
    ASSERT_EQ(draws_.size(), 1u);
    const std::vector<EffectVertex>& v = draws_[0].vertices;
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].color, 0x80000000u);
    EXPECT_EQ(v[1].color, 0x80000000u);
    // An arc of two segments fades at both ends; with a single one the far edge keeps the full
    // colour, so the quad is not black throughout.
    EXPECT_EQ(v[2].color, 0x80FFFFFFu);
    EXPECT_FLOAT_EQ(v[2].x, std::cos(1.5f));
}

TEST_F(EffectFunctionsTest, RibbonThroughFourPointsMapsToThreeQuartersAndWeldsJoints) {
    // The points zigzag, y 0, 1, 0, 1. Index 4 is one past the end and the count of 10 is too
    // large; neither may raise an error. Four points give three quads of 4 vertices, 12 in all.
    Lua("h = CreateVList(4)"
        " for i = 0, 3 do SetVList(h, i, i, i % 2, 0, 255, 255, 0, 0) end"
        " SetVList(h, 4, 9, 9, 9, 0, 0, 0, 0)"
        " DrawVList(h, 10, 0,0,0, 0,0,0, 0.5, 0, 1, 0,0,63,63, 1)");
    ASSERT_EQ(draws_.size(), 1u);
    const std::vector<EffectVertex>& v = draws_[0].vertices;
    ASSERT_EQ(v.size(), 12u) << "the count is cut to the list's size";
    EXPECT_FLOAT_EQ(v[0].u, kU0);
    // Vertex 9 is in the last quad, which ends at 3/4 because u steps by one over the point count,
    // 4, not over the 3 quads. The value is (47.25 + 0.5) / 64.
    EXPECT_FLOAT_EQ(v[8 + 1].u, (0.75f * 63 + 0.5f) / 64);
    EXPECT_EQ(v[0].color, 0xFFFF0000u);
    for (int joint = 0; joint < 2; ++joint) {
        const EffectVertex* a = &v[joint * 4];
        const EffectVertex* b = &v[(joint + 1) * 4];
        // The far pair of one quad must coincide with the near pair of the next, or the ribbon
        // would show gaps at its bends.
        EXPECT_FLOAT_EQ(a[2].x, b[0].x);
        EXPECT_FLOAT_EQ(a[2].y, b[0].y);
        EXPECT_FLOAT_EQ(a[3].x, b[1].x);
    }
    // A deleted handle, a second delete, a fraction and 0 are all tried on the registry; each must
    // pass without a script error.
    Lua("DeleteVList(h) DrawVList(h, 4, 0,0,0, 0,0,0, 0.5, 0, 1, 0,0,63,63, 1)"
        " SetVList(h, 0, 1,1,1, 1,1,1,1) DeleteVList(h) DeleteVList(12345.5) DeleteVList(0)");
    EXPECT_EQ(draws_.size(), 1u) << "a deleted handle finds nothing";
}

TEST_F(EffectFunctionsTest, SpherePolesAndBillboardMirrorSkip) {
    Lua("DrawSphere(0,0,0, 0,0,0, 2, 4, 2, 0, 99, 0,0,63,63, 255,255,255,255, 1)");
    ASSERT_EQ(draws_.size(), 1u);
    ASSERT_EQ(draws_[0].vertices.size(), 32u);
    EXPECT_NEAR(draws_[0].vertices[0].y, -2, 1e-4);
    EXPECT_NEAR(draws_[0].vertices.back().y, 2, 1e-4);

    draws_.clear();
    app_->graphics->mirrorTransform = 1;
    Lua("DrawBillboard(0,0,0, 0, 1,1, 0, 0,0,63,63, 255,255,255,255, 1, 2)");
    EXPECT_TRUE(draws_.empty()) << "depth 2 is not drawn in the mirror";
    Lua("DrawBillboard(0,0,0, 0, 1,1, 0, 0,0,63,63, 255,255,255,255, 1, 1)");
    app_->graphics->mirrorTransform = 0;
    Lua("DrawBillboard(0,0,0, 0, 2,4, 0, 0,0,63,63, 255,255,255,255, 1, 0)");
    ASSERT_EQ(draws_.size(), 2u);
    EXPECT_TRUE(draws_[1].indices.empty()) << "billboards draw as a fan";
    EXPECT_FLOAT_EQ(draws_[1].vertices[0].x, -1);
    EXPECT_FLOAT_EQ(draws_[1].vertices[0].y, 2);
    EXPECT_EQ(draws_[1].depthTest, 0);
    EXPECT_EQ(draws_[0].depthTest, 1);
}

TEST_F(EffectFunctionsTest, RotationParamsAndAgentQueries) {
    // Pins the order of the three turns. Roll first takes +x to +y, pitch takes that to +z, and
    // yaw brings it back to +x. In the order yaw, pitch, roll the same angles would end at -x.
    Lua("x, y, z = Vec3RotYPR(1, 0, 0, math.pi / 2, math.pi / 2, math.pi / 2)");
    EXPECT_NEAR(Global("x"), 1, 1e-5);
    EXPECT_NEAR(Global("y"), 0, 1e-5);
    EXPECT_NEAR(Global("z"), 0, 1e-5);

    Lua("SetParam('vx', 2) SetParam(string.rep('n', 40), 3) a = GetParam('vx') b = GetParam('none')");
    EXPECT_EQ(Global("a"), 2);
    EXPECT_EQ(Global("b"), 0);
    Lua("SetParam(1, 4) c = GetParam('1') SetParam('2.5', 6) d = GetParam(2.5)");
    EXPECT_EQ(Global("c"), 4) << "a number names a parameter by its text";
    EXPECT_EQ(Global("d"), 6);

    EnemyAgent* enemy = Place<EnemyAgent>(5);
    enemy->shotTarget = 2;
    // Part numbers in a query count from 1, so index 1 is part 2. The name links it to the body of
    // the same name in the model, whose pose gives the position.
    std::snprintf(enemy->partName[1], kPartNameSize, "arm");
    enemy->model = new C3DModel;
    C3DPhyobj* arm = new C3DPhyobj;
    std::snprintf(arm->name, sizeof(arm->name), "arm");
    arm->posePosition[0] = 7;
    arm->posePosition[1] = 8;
    arm->posePosition[2] = 9;
    enemy->model->phyobjs.push_back(arm);
    enemy->pos[1] = 1;
    enemy->targetOffset[1] = 0.5f;
    enemy->invincible = 3;
    // The low byte of the argument is the slot, the rest the part: 517 is 2 * 256 + 5, slot 5 and
    // the part 'arm', giving (7, 8, 9). Plain 5 gives pos plus targetOffset, 1 + 0.5. 256 * 10
    // names slot 0, where this test places no agent, and -4 finds none either.
    Lua("e, px, py, pz = GetAgentPos(517) w, wx, wy = GetAgentPos(5) n = GetAgentPos(256 * 10)"
        " d1, d2 = GetAgentDamaged(261) m = GetAgentPos(-4)");
    EXPECT_EQ(Global("e"), 1);
    EXPECT_EQ(Global("px"), 7);
    EXPECT_EQ(Global("pz"), 9);
    EXPECT_EQ(Global("wy"), 1.5);
    EXPECT_EQ(Global("n"), 0);
    EXPECT_EQ(Global("m"), 0);
    EXPECT_EQ(Global("d1"), 1);
    EXPECT_EQ(Global("d2"), 1);
}

TEST_F(EffectFunctionsTest, HostileArgumentsChangeNothing) {
    int32_t lists = PointListRegistry::LiveCount();
    size_t count = 0;
    const HostFunction* table = EffectFunctionTable(count);
    // Wrong types, NaN, both infinities and numbers outside 32 bits; -2147483649 is one below the
    // smallest int32.
    const char* junk[] = {"", "nil", "'x'", "0/0", "1/0", "-1/0", "1e300", "-2147483649", "2^40", "{}"};
    for (size_t f = 0; f < count; ++f) {
        for (const char* j : junk) {
            std::string args;
            // 24 arguments are more than the longest call in these tests, the 23 of DrawFrustumEx,
            // so junk reaches its last parameter too.
            for (int i = 0; i < 24; ++i) args += (i ? "," : "") + std::string(*j ? j : "nil");
            std::string call = std::string(table[f].name) + "(" + args + ")";
            ASSERT_EQ(luaL_dostring(type_->lua, call.c_str()), 0)
                << call << ": " << lua_tostring(type_->lua, -1);
            lua_settop(type_->lua, 0);
        }
    }
    // Too large, negative and zero sizes all give no list; the live count below also shows that
    // the junk calls left none behind.
    Lua("h = CreateVList(2^40) k = CreateVList(-1) z = CreateVList(0)");
    EXPECT_EQ(Global("h"), 0);
    EXPECT_EQ(Global("k"), 0);
    EXPECT_EQ(PointListRegistry::LiveCount(), lists);
    // 16 is 4 rings of 4 vertices per segment, as in mode 2, so the segment count is capped
    // whatever a script asks for.
    for (const Captured& d : draws_) EXPECT_LE(d.vertices.size(), size_t(kMaxRingSegments) * 16);
    // Lists left behind are freed with their type.
    Lua("CreateVList(3)");
    EXPECT_EQ(PointListRegistry::LiveCount(), lists + 1);
    PointListRegistry::FreeOwnedBy(type_);
    EXPECT_EQ(PointListRegistry::LiveCount(), lists);
}

namespace {

// Counts the hits it takes.
template <typename Kind>
class Struck : public Kind {
public:
    void Damage(int32_t, gpu::Vector3) override { ++hits; }
    int hits = 0;
};

}  // namespace

// The collision queries against a real physics scene.
class EffectCollisionTest : public EffectFunctionsTest {
protected:
    void SetUp() override {
        EffectFunctionsTest::SetUp();
        app_->physics = new Physics;
        ASSERT_TRUE(app_->physics->Init());
        ASSERT_TRUE(app_->physics->CreateScene());
        heroine_ = Place<Struck<PlayerAgent>>(0);
        enemy_ = Place<Struck<EnemyAgent>>(5);
        for (BaseAgent* a : {static_cast<BaseAgent*>(heroine_), static_cast<BaseAgent*>(enemy_)}) {
            a->life = 1000;
            a->hitSE = -1;
        }
        stage_->currentInstance = 3;
        // The hits draw random numbers; replayed, they leave the generator's own sequence alone.
        static const std::vector<uint32_t> zeros(4096, 0u);
        ReplayRandomInts(zeros.data(), zeros.size());
    }
    void TearDown() override {
        ReplayRandomInts(nullptr, 0);
        EffectFunctionsTest::TearDown();
    }
    // The group decides which queries meet the cube: the tests use 7 for enemies, 1 for the
    // player, and 5 and 8 for map pieces.
    phys::Actor* Cube(const char* name, float x, float y, float z, float half, uint32_t group) {
        phys::Pose pose = phys::IdentityPose();
        pose.position = phys::Vec3{x, y, z};
        phys::Actor* actor = app_->physics->scene->CreateActor(phys::MakeActorDesc(
            phys::BoxShape(phys::Vec3{half, half, half}, group), phys::KinematicBody(), pose));
        actor->SetName(name);
        return actor;
    }
    double Query(const std::string& call) {
        Lua("r = " + call);
        return Global("r");
    }
    void Shot(float x, float y, float z, int attack) {
        Lua("SetBulletInfo(" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z) +
            ", 1,0,0, " + std::to_string(attack) + ", 0.5, -1)");
    }

    Struck<PlayerAgent>* heroine_ = nullptr;
    Struck<EnemyAgent>* enemy_ = nullptr;
};

TEST_F(EffectCollisionTest, ShotsHitTheirSideAndReportWalls) {
    Cube("ENEMY_5", 0, 0, 0, 0.5f, 7);
    Cube("PLAYER", 10, 0, 0, 0.5f, 1);
    Cube("MAP", 20, 0, 0, 0.5f, 5);
    Shot(0, 0, 0, 20);
    EXPECT_EQ(stage_->currentBullet, &stage_->bullets[3]);
    // The result is 0 for nothing, 1 for an agent struck and 2 for a wall.
    EXPECT_EQ(Query("CollisionSphere(0, 0.3)"), 1);
    EXPECT_EQ(enemy_->hits, 1);
    EXPECT_EQ(Query("CollisionSphere(1, 0.3)"), 0) << "side 1 does not see the enemies' group";
    Shot(10, 0, 0, 20);
    EXPECT_EQ(Query("CollisionSphere(1, 0.3)"), 1);
    EXPECT_EQ(heroine_->hits, 1);
    Shot(20, 0, 0, 0);
    EXPECT_EQ(Query("CollisionSphere(0, 0.3)"), 2) << "attack 0 still reports the wall";
    Shot(0, 0, 0, 0);
    enemy_->invincible = 0;
    EXPECT_EQ(Query("CollisionSphere(0, 0.3)"), 0);
    EXPECT_EQ(Query("CollisionSphere(0, 0/0)"), 0);
}

TEST_F(EffectCollisionTest, ReflectingEnemyTurnsTheShotAround) {
    Cube("ENEMY_5", 0, 0, 0, 0.5f, 7);
    enemy_->etherReflect = 1;
    // The names are set beforehand because reflecting changes existing parameters only: vx and vz
    // change sign and Attacker becomes the enemy's slot, 5.
    Lua("SetParam('vx', 1) SetParam('vz', -2) SetParam('Attacker', 0)");
    Shot(0, 0, 0, 20);
    EXPECT_EQ(Query("CollisionSphere(0, 0.3)"), 0);
    EXPECT_EQ(enemy_->hits, 0);
    Lua("vx = GetParam('vx') vz = GetParam('vz') who = GetParam('Attacker') c2 = GetParam('Counter2')");
    EXPECT_EQ(Global("vx"), -1);
    EXPECT_EQ(Global("vz"), 2);
    EXPECT_EQ(Global("who"), 5);
    EXPECT_EQ(Global("c2"), 0) << "only numbers the instance already has change";
}

TEST_F(EffectCollisionTest, ThinBoxHitsByYaw) {
    Cube("ENEMY_5", 1.5f, 0, 0, 0.2f, 7);
    Shot(0, 0, 0, 20);
    EXPECT_EQ(Query("CollisionBox(0, 0.2, 0.2, 4, 0, 0, 0)"), 0);
    EXPECT_EQ(Query("CollisionBox(0, 0.2, 0.2, 4, math.pi / 2, 0, 0)"), 1);
}

TEST_F(EffectCollisionTest, CylinderStrikesOnlyOnTheBand) {
    // No cube is placed: the cylinder query goes by agent positions, here 3 from the shot.
    heroine_->pos[0] = 3;
    Shot(0, 0, 0, 20);
    struct Row {
        const char* call;
        double expected;
    } rows[] = {
        {"CollisionCylinder(1, 4, 1, 1)", 0},  // inside the ring
        {"CollisionCylinder(0, 2, 2, 1)", 0},
        {"CollisionCylinder(2, 2, 2, 1)", 0},
        {"CollisionCylinder(1, 2, 2, 1)", 1},
    };
    // The first row has a ring too far out; the next two keep the ring of the last row and change
    // the side, where 0 and 2 do not strike her.
    for (const Row& r : rows) EXPECT_EQ(Query(r.call), r.expected) << r.call;
    heroine_->invincible = 0;
    // 2 up is beyond the half height of 1; the call is the same as in the row that hit.
    heroine_->pos[1] = 2;
    EXPECT_EQ(Query("CollisionCylinder(1, 2, 2, 1)"), 0) << "above halfHeight";
}

TEST_F(EffectCollisionTest, AQueryMeetsAtMostEightShapes) {
    // Actors keep the name's address: the names must outlive them.
    static const char* const kNames[] = {"ENEMY_10", "ENEMY_11", "ENEMY_12", "ENEMY_13", "ENEMY_14",
                                         "ENEMY_15", "ENEMY_16", "ENEMY_17", "ENEMY_18"};
    std::vector<Struck<EnemyAgent>*> enemies;
    // Nine enemies share one spot, one more than a query takes in. The test does not fix which one
    // is left out, so the hits are added up: 8.
    for (int slot = 10; slot < 19; ++slot) {
        Struck<EnemyAgent>* e = Place<Struck<EnemyAgent>>(slot);
        e->life = 100;
        enemies.push_back(e);
        Cube(kNames[slot - 10], 0, 0, 0, 0.5f, 7);
    }
    Shot(0, 0, 0, 20);
    EXPECT_EQ(Query("CollisionSphere(0, 0.3)"), 1);
    int hits = 0;
    for (Struck<EnemyAgent>* e : enemies) hits += e->hits;
    EXPECT_EQ(hits, 8);
}

// Map shapes take no place from the targets: a shot among eight walls still hits the agent, and
// still reports the walls when it hits nothing.
TEST_F(EffectCollisionTest, WallsNeverCrowdOutTheTargets) {
    static const char* const kWalls[] = {"MAP0", "MAP1", "MAP2", "MAP3", "MAP4", "MAP5", "MAP6", "MAP7"};
    struct Row {
        const char* target;
        uint32_t group;
        const char* query;
        int attack;
        double result;
    } rows[] = {
        {"ENEMY_5", 7, "CollisionSphere(0, 0.3)", 20, 1},
        {"ENEMY_5", 7, "CollisionBox(0, 0.5, 0.5, 0.5, 0, 0, 0)", 20, 1},
        {"PLAYER", 1, "CollisionSphere(1, 0.3)", 20, 1},
        {"ENEMY_5", 7, "CollisionSphere(0, 0.3)", 0, 2},  // no attack: the walls
        {"PLAYER", 1, "CollisionSphere(0, 0.3)", 20, 2},  // not this side's target
    };
    for (const Row& r : rows) {
        // A new scene for each row, so cubes of the row before play no part.
        ASSERT_TRUE(app_->physics->CreateScene());
        // Eight walls alone would fill a limit of eight shapes. Groups 5 and 8 alternate, since
        // both count as walls.
        for (int i = 0; i < 8; ++i) Cube(kWalls[i], 0, 0, 0, 0.5f, i % 2 ? 8 : 5);  // older than the target
        Cube(r.target, 0, 0, 0, 0.5f, r.group);
        heroine_->hits = enemy_->hits = 0;
        heroine_->invincible = enemy_->invincible = 0;
        Shot(0, 0, 0, r.attack);
        EXPECT_EQ(Query(r.query), r.result) << r.target << " " << r.query;
        EXPECT_EQ(heroine_->hits + enemy_->hits, r.result == 1 ? 1 : 0) << r.target << " " << r.query;
    }
}

// The record is emptied, then filled: a direction of length 0 leaves it zero.
TEST_F(EffectCollisionTest, ShotRecordIsClearedAndFilled) {
    struct Row {
        const char* direction;
        float dir[3];
    } rows[] = {
        {"0, 3, 4", {0, 0.6f, 0.8f}},
        {"0, 0, 0", {0, 0, 0}},
        {"0/0, 0, 0", {0, 0, 0}},  // NaN reads 0
        {"-2, 0, 0", {-1, 0, 0}},
    };
    BulletRecord& r = stage_->bullets[3];
    for (const Row& row : rows) {
        // Old values in each field, so that one left unwritten would show; the stale direction (1,
        // 0, 0) must not survive a zero-length one.
        r = BulletRecord{1, {9, 9, 9}, {1, 0, 0}, 9, 9, 9};
        Lua(std::string("SetBulletInfo(1, 2, 3, ") + row.direction + ", 20, 0.5, 16)");
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.dir[i], row.dir[i], 1e-6f) << row.direction << " " << i;
        EXPECT_EQ(r.pos[2], 3);
        EXPECT_EQ(r.attack, 20);
        EXPECT_EQ(r.knockBack, 0.5f);
        EXPECT_EQ(r.sound, -1) << "slot 16 is none";
        EXPECT_EQ(r.active, 1);
    }
}
