// Each of the effect scripts' 22 functions called with ordinary arguments from a running
// instance: what it draws (vertices, placement, blend, depth test), the numbers it returns, the
// fields it writes, and that no other field a script can reach changes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <lua.hpp>
#include <set>
#include <string>
#include <vector>

#include "agent/AgentFixture.h"
#include "engine/Random.h"
#include "engine/ScriptState.h"
#include "engine/graphics/Graphics.h"
#include "engine/physics/Physics.h"
#include "platform/gpu/Texture.h"
#include "platform/physics/Actor.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Scene.h"
#include "script/ScriptRows.h"
#include "stage/effect/EffectData.h"
#include "stage/effect/EffectDrawPath.h"
#include "stage/effect/EffectInstance.h"
#include "stage/effect/EffectTextureCache.h"
#include "stage/effect/PointListRegistry.h"
#include "stage/effect/SpawnEffect.h"
#include "stage/script/EffectScript.h"
#include "stage/script/HostFunctions.h"

namespace {

// Runs a table of rows, each naming a script function, a setup step, a piece of Lua, the state it
// may change and a check of the outcome. The fixture registers the functions in a Lua state,
// points the current effect type and instance at its own objects, and copies captured draws into
// draws_ for the checks. The rows share that state: the handle h made by the CreateVList row is
// used by later rows until DeleteVList, so their order matters. The two constants are the
// coordinates expected for texels 0 and 63 on a side of 64, taken at texel centres.
const float kU0 = 0.5f / 64, kU1 = 63.5f / 64;

struct Drawn {
    std::vector<EffectVertex> vertices;
    std::vector<uint32_t> indices;
    gpu::Matrix world;
    int32_t blend, depthTest;
};

// The bytes are not looked at, so the mounted file need not be a real image; each call returns a
// new texture that FreeTexture deletes.
gpu::Texture* FakeTexture(const uint8_t*, size_t) {
    return new gpu::Texture(8, 8, gpu::TextureFormat::A8R8G8B8, false);
}
void FreeTexture(gpu::Texture* texture) {
    delete texture;
}

// Counts the hits it takes.
template <typename Kind>
class Struck : public Kind {
public:
    void Damage(int32_t, gpu::Vector3) override { ++hits; }
    int hits = 0;
};

class EffectFunctionRows : public AgentFixture {
protected:
    void SetUp() override {
        AgentFixture::SetUp();
        EffectTextureCache::SetTextureFunctions(FakeTexture, FreeTexture);
        PackWriter w;
        w.Add("Effect\\Tex.dds", "not decoded by the fake loader");
        Mount(w);
        Graphics* g = MakeGraphics();  // no device: the draws stop after the capture
        g->view = g->targetTranslation = gpu::Matrix::Identity();
        ASSERT_TRUE(StartPhysics());
        type_ = new EffectData;
        type_->lua = NewScriptState();
        type_->loaded = 1;
        size_t count = 0;
        table_ = EffectFunctionTable(count);
        count_ = count;
        RegisterHostFunctions(type_->lua, table_, count_);
        texture_ = new gpu::Texture(64, 64, gpu::TextureFormat::A8R8G8B8, false);
        // Slot 0 borrows the texture, which the fixture owns; its 64 by 64 size is what kU0 and
        // kU1 are worked out from.
        type_->texture[0] = texture_;
        gCurrentEffectType = type_;
        gCurrentEffectInstance = &instance_;
        stage_->currentInstance = 3;
        heroine_ = Place<Struck<PlayerAgent>>(0);
        enemy_ = Place<Struck<EnemyAgent>>(5);
        // The enemy's body, away from the origin.
        phys::Pose pose = phys::IdentityPose();
        // This body is separate from the agent's pos, which Reset sets to (1, 2, 3): the sphere
        // and box rows are aimed at the body, the GetAgentPos row reads pos.
        pose.position = phys::Vec3{1.5f, 0, 0};
        app_->physics->scene
            ->CreateActor(phys::MakeActorDesc(phys::BoxShape(phys::Vec3{0.2f, 0.2f, 0.2f}, 7),
                                              phys::KinematicBody(), pose))
            ->SetName("ENEMY_5");
        static const std::vector<uint32_t> zeros(4096, 0u);
        ReplayRandomInts(zeros.data(), zeros.size());
        SetEffectDrawCapture([this](const EffectDrawCall& call) {
            draws_.push_back(Drawn{*call.vertices, *call.indices, call.world, call.blend, call.depthTest});
        });
    }
    void TearDown() override {
        SetEffectDrawCapture(nullptr);
        ReplayRandomInts(nullptr, 0);
        type_->texture[0] = nullptr;
        delete type_;
        delete texture_;
        EffectTextureCache::SetTextureFunctions(nullptr, nullptr);
        gCurrentEffectType = nullptr;
        gCurrentEffectInstance = nullptr;
        stage_->ReleaseAgents();
        DropGraphics();
        AgentFixture::TearDown();
    }
    // Puts agents and stage fields back to values the rows count on. Lua globals, point lists and
    // instance parameters are left as they are, which is how h carries over between rows.
    void Reset() {
        draws_.clear();
        for (BaseAgent* a : {static_cast<BaseAgent*>(heroine_), static_cast<BaseAgent*>(enemy_)}) {
            a->life = 1000;
            a->hitSE = -1;
            a->invincible = 0;
            a->guardForbidden = 0;
            for (int k = 0; k < 3; ++k) a->pos[k] = a->targetOffset[k] = 0;
        }
        heroine_->hits = enemy_->hits = 0;
        enemy_->pos[0] = 1;
        enemy_->pos[1] = 2;
        enemy_->pos[2] = 3;
        enemy_->targetOffset[1] = 0.5f;
        heroine_->pos[0] = 3;
        heroine_->targetOffset[1] = 1;
        // Binary 110: bit 0 is clear and two others are set, so the Blur row can see that only bit
        // 0 moves.
        stage_->blur = 6;
        stage_->brightness = 0;
    }
    // A script error fails the test with Lua's message; the assertion leaves only this helper, and
    // the caller goes on.
    void Lua(const std::string& code) {
        ASSERT_EQ(luaL_dostring(type_->lua, code.c_str()), 0) << lua_tostring(type_->lua, -1);
    }
    // lua_tonumber gives 0 for nil, so a global that was never set reads as 0. The pop keeps the
    // Lua stack level.
    double Global(const char* name) {
        lua_getglobal(type_->lua, name);
        double v = lua_tonumber(type_->lua, -1);
        lua_pop(type_->lua, 1);
        return v;
    }
    // The one draw of the row, with its placement moved to (x, y, z).
    const Drawn& OneDraw(float x, float y, float z) {
        EXPECT_EQ(draws_.size(), 1u);
        // When nothing was drawn, an empty record is added so the returned reference is valid;
        // rows then stop at their ASSERT on the vertex count instead of indexing an empty vector.
        if (draws_.empty())
            draws_.push_back(Drawn{});
        const Drawn& d = draws_[0];
        EXPECT_NEAR(d.world.m[3][0], x, 1e-5);
        EXPECT_NEAR(d.world.m[3][1], y, 1e-5);
        EXPECT_NEAR(d.world.m[3][2], z, 1e-5);
        return d;
    }

    const HostFunction* table_ = nullptr;
    size_t count_ = 0;
    EffectData* type_ = nullptr;
    gpu::Texture* texture_ = nullptr;
    EffectInstance instance_{};
    Struck<PlayerAgent>* heroine_ = nullptr;
    Struck<EnemyAgent>* enemy_ = nullptr;
    std::vector<Drawn> draws_;
};

// Positions get a small tolerance, the colour must match exactly. It is packed as alpha, red,
// green, blue from the high byte: 255,10,20,30 gives 0xFF0A141E.
void ExpectVertex(const EffectVertex& v, float x, float y, float z, uint32_t color) {
    EXPECT_NEAR(v.x, x, 1e-5);
    EXPECT_NEAR(v.y, y, 1e-5);
    EXPECT_NEAR(v.z, z, 1e-5);
    EXPECT_EQ(v.color, color);
}

TEST_F(EffectFunctionRows, EachFunctionDoesWhatItsRowSaysAndNothingElse) {
    const std::set<std::string> none;
    const char* shot = "SetBulletInfo(0,0,0, 1,0,0, 20, 0.5, -1)";
    std::vector<ScriptRow> rows = {
        {"LoadTexture", [] {}, "LoadTexture(2, 'tex')", none,
         [&] {
             ASSERT_NE(type_->texture[2], nullptr);
             ASSERT_GE(type_->cacheIndex[2], 0);
             TextureCacheEntry e = EffectTextureCache::Entry(type_->cacheIndex[2]);
             // The script's 'tex' gains the folder and extension and is upper-cased, yet it finds
             // the pack's Effect\Tex.dds.
             EXPECT_STREQ(e.path, "EFFECT\\TEX.DDS");
             EXPECT_EQ(e.references, 1);
             EXPECT_EQ(e.texture, type_->texture[2]);
         }},
        // x,y,z, yaw,pitch,roll, rTop,rBottom,height, n, t, mode, u,v,uw,vh, A,R,G,B, blend
        {"DrawFrustum", [] {},
         "DrawFrustum(1,2,3, math.pi/2,0,0, 1,3,2, 4, 0, 0, 0,0,63,63, 255,10,20,30, 5)", none,
         [&] {
             const Drawn& d = OneDraw(1, 2, 3);
             ASSERT_EQ(d.vertices.size(), 16u);
             EXPECT_EQ(d.blend, 5);
             // Vertices alternate top and bottom: radius 1 at y +1, radius 3 at y -1, half the
             // height of 2 either way. Vertex 2 is the next top point, a quarter turn on, so (1,
             // 1, 0) becomes (0, 1, 1).
             ExpectVertex(d.vertices[0], 1, 1, 0, 0xFF0A141Eu);
             ExpectVertex(d.vertices[1], 3, -1, 0, 0xFF0A141Eu);
             ExpectVertex(d.vertices[2], 0, 1, 1, 0xFF0A141Eu);
             // Row 0 is where the local x axis points: a yaw of pi/2 sends it to -z.
             EXPECT_NEAR(d.world.m[0][2], -1, 1e-5) << "turned by the yaw";
         }},
        {"DrawFrustumEx", [] {},
         "DrawFrustumEx(0,0,0, 0,0,0, 2,2,2, 2, 0, 0, 0,0,63,63, 255,255,255,255, 1, 0, 3)", none,
         [&] {
             const Drawn& d = OneDraw(0, 0, 0);
             ASSERT_EQ(d.vertices.size(), 8u);
             // The last argument, 3, is the arc in radians; two segments make steps of 1.5. The
             // edges at angles 0 and 3 fade to black with alpha kept, and the shared edge at 1.5
             // has the full colour in both segments.
             ExpectVertex(d.vertices[0], 2, 1, 0, 0xFF000000u);
             ExpectVertex(d.vertices[1], 2, -1, 0, 0xFF000000u);
             ExpectVertex(d.vertices[2], 2 * std::cos(1.5f), 1, 2 * std::sin(1.5f), 0xFFFFFFFFu);
             EXPECT_EQ(d.vertices[4].color, 0xFFFFFFFFu);
             ExpectVertex(d.vertices[6], 2 * std::cos(3.0f), 1, 2 * std::sin(3.0f), 0xFF000000u);
             EXPECT_EQ(d.vertices[7].color, 0xFF000000u);
         }},
        // x,y,z, roll, width,height, t, u,v,uw,vh, A,R,G,B, blend, depth
        {"DrawBillboard", [] {}, "DrawBillboard(1,2,3, 0, 2,4, 0, 0,0,63,63, 255,1,2,3, 2, 1)", none,
         [&] {
             const Drawn& d = OneDraw(1, 2, 3);
             ASSERT_EQ(d.vertices.size(), 4u);
             EXPECT_TRUE(d.indices.empty());
             ExpectVertex(d.vertices[0], -1, 2, 0, 0xFF010203u);
             ExpectVertex(d.vertices[2], 1, -2, 0, 0xFF010203u);
             EXPECT_EQ(d.vertices[0].u, kU0);
             EXPECT_EQ(d.vertices[2].v, kU1);
             EXPECT_EQ(d.blend, 2);
             EXPECT_EQ(d.depthTest, 1);
         }},
        // x,y,z, ox,oy,oz, roll, width,height, t, u,v,uw,vh, A,R,G,B, blend, zmode
        {"DrawBillboardEx", [] {}, "DrawBillboardEx(1,2,3, 0.5,-1,0, 0, 2,4, 0, 0,0,63,63, 255,1,2,3, 1, 0)",
         none,
         [&] {
             // The second triple is added to the first: (1, 2, 3) plus (0.5, -1, 0) gives (1.5, 1,
             // 3).
             const Drawn& d = OneDraw(1.5f, 1, 3);
             ASSERT_EQ(d.vertices.size(), 4u);
             EXPECT_EQ(d.depthTest, 0);
         }},
        {"CreateVList", [] {}, "h = CreateVList(3)", none,
         [&] {
             int32_t size = 0;
             EffectPoint* p = PointListRegistry::Find(Global("h"), size);
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(size, 3);
             EXPECT_EQ(p[2].x + p[2].y + p[2].z, 0);
             EXPECT_EQ(p[2].color, 0u);
         }},
        {"SetVList", [] {}, "SetVList(h, 1, 1, 2, 3, 255, 16, 32, 48)", none,
         [&] {
             int32_t size = 0;
             EffectPoint* p = PointListRegistry::Find(Global("h"), size);
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(p[1].x, 1);
             EXPECT_EQ(p[1].y, 2);
             EXPECT_EQ(p[1].z, 3);
             EXPECT_EQ(p[1].color, 0xFF102030u);
         }},
        // handle, count, x,y,z, yaw,pitch,roll, width, t, mode, u,v,uw,vh, blend
        {"DrawVList", [&] { Lua("SetVList(h, 0, 0,0,0, 255,255,0,0) SetVList(h, 1, 1,0,0, 128,0,0,255)"); },
         "DrawVList(h, 2, 5,0,0, 0,0,0, 0.5, 0, 0, 0,0,63,63, 4)", none,
         [&] {
             const Drawn& d = OneDraw(5, 0, 0);
             // Two points make one quad. The width of 0.5 is laid 0.25 to either side in y, and
             // each end takes its own point's colour, alpha 128 being 0x80.
             ASSERT_EQ(d.vertices.size(), 4u);
             EXPECT_EQ(d.blend, 4);
             ExpectVertex(d.vertices[0], 0, -0.25f, 0, 0xFFFF0000u);
             ExpectVertex(d.vertices[1], 0, 0.25f, 0, 0xFFFF0000u);
             ExpectVertex(d.vertices[2], 1, -0.25f, 0, 0x800000FFu);
             ExpectVertex(d.vertices[3], 1, 0.25f, 0, 0x800000FFu);
         }},
        {"DeleteVList", [] {}, "DeleteVList(h)", none,
         [&] {
             int32_t size = 0;
             EXPECT_EQ(PointListRegistry::Find(Global("h"), size), nullptr);
         }},
        // x,y,z, yaw,pitch,roll, radius, slices, stacks, t, ignored, u,v,uw,vh, A,R,G,B, blend
        {"DrawSphere", [] {}, "DrawSphere(0,1,0, 0,0,0, 2, 4, 2, 0, 99, 0,0,63,63, 255,9,9,9, 3)", none,
         [&] {
             const Drawn& d = OneDraw(0, 1, 0);
             // 4 slices by 2 stacks by 4 vertices is 32. Vertex 0 is the lower pole at local y -2;
             // the y of 1 in the call goes into the placement.
             ASSERT_EQ(d.vertices.size(), 32u);
             EXPECT_EQ(d.blend, 3);
             ExpectVertex(d.vertices[0], 0, -2, 0, 0xFF090909u);
             // Searches for the vertex instead of fixing its index. Halfway up, V is (0.5 * 63 +
             // 0.5) / 64 = 0.5.
             bool equator = false;
             for (const EffectVertex& v : d.vertices)
                 equator = equator || (std::fabs(v.x - 2) < 1e-4f && std::fabs(v.y) < 1e-4f && v.u == kU0 &&
                                       std::fabs(v.v - 0.5f) < 1e-6f);
             EXPECT_TRUE(equator) << "latitude 0 at V(1/2)";
         }},
        {"SetParam", [] {}, "SetParam('vx', 2.5) SetParam('vy', 1) SetParam('vx', -3)", none,
         [&] {
             // The second SetParam of 'vx' overwrites entry 0 instead of adding one, so entry 2 is
             // still empty.
             EXPECT_STREQ(instance_.paramName[0], "vx");
             EXPECT_EQ(instance_.paramValue[0], -3);
             EXPECT_STREQ(instance_.paramName[1], "vy");
             EXPECT_STREQ(instance_.paramName[2], "");
         }},
        {"GetParam", [&] { SetInstanceParam(instance_, "k", 4); }, "g = GetParam('k') z = GetParam('q')",
         none,
         [&] {
             EXPECT_EQ(Global("g"), 4);
             EXPECT_EQ(Global("z"), 0);
         }},
        {"Brightness",
         [] {},
         "Brightness(0.75)",
         {"stage.brightness"},
         [&] { EXPECT_EQ(stage_->brightness, 0.75f); }},
        {"Blur",
         [] {},
         "Blur(1)",
         {"stage.blur"},
         [&] {
             EXPECT_EQ(stage_->blur, 7);
             Lua("Blur(0)");
             EXPECT_EQ(stage_->blur, 6) << "only bit 0 is switched";
         }},
        {"Vec3RotYPR", [] {},
         "x1, y1, z1 = Vec3RotYPR(1,0,0, math.pi/2,0,0) x2, y2, z2 = Vec3RotYPR(0,1,0, 0,math.pi/2,0)"
         " x3, y3, z3 = Vec3RotYPR(1,0,0, 0,0,math.pi/2)",
         none,
         [&] {
             // Yaw turns +x to -z, pitch turns +y to +z and roll turns +x to +y.
             const char* names[3][3] = {{"x1", "y1", "z1"}, {"x2", "y2", "z2"}, {"x3", "y3", "z3"}};
             const double expected[3][3] = {{0, 0, -1}, {0, 0, 1}, {0, 1, 0}};
             for (int r = 0; r < 3; ++r)
                 for (int k = 0; k < 3; ++k)
                     EXPECT_NEAR(Global(names[r][k]), expected[r][k], 1e-6) << names[r][k];
         }},
        {"SetBulletInfo",
         [] {},
         "SetBulletInfo(1,2,3, 0,3,4, 20, 0.5, 2)",
         {"stage.bullets", "stage.currentBullet"},
         [&] {
             const BulletRecord& r = stage_->bullets[3];
             EXPECT_EQ(stage_->currentBullet, &r);
             EXPECT_EQ(r.active, 1);
             EXPECT_EQ(r.pos[0], 1);
             EXPECT_EQ(r.pos[2], 3);
             // The direction is stored at length 1: (0, 3, 4) has length 5, giving 0.6 and 0.8.
             EXPECT_NEAR(r.dir[1], 0.6f, 1e-6);
             EXPECT_NEAR(r.dir[2], 0.8f, 1e-6);
             EXPECT_EQ(r.attack, 20);
             EXPECT_EQ(r.knockBack, 0.5f);
             EXPECT_EQ(r.sound, 2);
         }},
        {"CollisionSphere",
         [&] { Lua("SetBulletInfo(1.5,0,0, 1,0,0, 20, 0.5, -1)"); },
         "a = CollisionSphere(0, 0.3) b = CollisionSphere(1, 0.3)",
         {"agent5.", "status."},
         [&] {
             // The shot at x 1.5 is inside the enemy's body. The first argument picks the side
             // struck: 0 the enemies, 1 the heroine.
             EXPECT_EQ(Global("a"), 1);
             EXPECT_EQ(Global("b"), 0) << "the enemies' shots do not strike enemies";
             EXPECT_EQ(enemy_->hits, 1);
         }},
        {"CollisionCylinder",
         [&] { Lua(shot); },
         "a = CollisionCylinder(1, 4, 1, 1) b = CollisionCylinder(1, 2, 2, 1)",
         {"agent0.", "status."},
         [&] {
             // The heroine is 3 away: a ring of radius 4 and band 1 leaves her out, one of radius
             // 2 and band 2 reaches her. No actor is made for her here, so the query goes by the
             // agent's position.
             EXPECT_EQ(Global("a"), 0) << "inside the ring";
             EXPECT_EQ(Global("b"), 1);
             EXPECT_EQ(heroine_->hits, 1);
         }},
        {"GetAgentPos", [] {}, "e, x, y, z = GetAgentPos(5) n = GetAgentPos(9)", none,
         [&] {
             EXPECT_EQ(Global("e"), 1);
             EXPECT_EQ(Global("x"), 1);
             // This is pos 2 plus targetOffset 0.5. Slot 9 has no agent, so the flag n is 0.
             EXPECT_EQ(Global("y"), 2.5);
             EXPECT_EQ(Global("z"), 3);
             EXPECT_EQ(Global("n"), 0);
         }},
        {"GetAgentPosEx", [&] { heroine_->guardForbidden = 2; },
         "e, x, y = GetAgentPosEx(0) f = GetAgentPosEx(5) heroineSeen = GetAgentPos(0)", none,
         [&] {
             // guardForbidden affects the flag and not the position, and GetAgentPos does not heed
             // it: heroineSeen stays 1.
             EXPECT_EQ(Global("e"), 0) << "hidden while guarding is forbidden";
             EXPECT_EQ(Global("x"), 3) << "the position is still given";
             EXPECT_EQ(Global("y"), 1);
             EXPECT_EQ(Global("f"), 1);
             EXPECT_EQ(Global("heroineSeen"), 1);
         }},
        {"CollisionBox",
         [&] { Lua(shot); },
         "a = CollisionBox(0, 0.2, 0.2, 4, 0, 0, 0) b = CollisionBox(0, 0.2, 0.2, 4, math.pi/2, 0, 0)",
         {"agent5.", "status."},
         [&] {
             // The box is thin and long in z; at yaw 0 it passes by the body at x 1.5, and pi/2
             // swings it along x.
             EXPECT_EQ(Global("a"), 0);
             EXPECT_EQ(Global("b"), 1) << "turned onto the enemy";
             EXPECT_EQ(enemy_->hits, 1);
         }},
        {"GetAgentDamaged", [&] { enemy_->invincible = 3; },
         "e, d = GetAgentDamaged(261) f, g = GetAgentDamaged(6)"
         " h, i = GetAgentDamaged(0)",
         none,
         [&] {
             // 261 is 256 + 5, slot 5 with a part number in the higher bits. The second value is a
             // flag: invincible 3 reads as 1. Slot 6 is empty and gives 0 for both; the heroine
             // exists but is not invincible.
             EXPECT_EQ(Global("e"), 1);
             EXPECT_EQ(Global("d"), 1);
             EXPECT_EQ(Global("f"), 0);
             EXPECT_EQ(Global("g"), 0);
             EXPECT_EQ(Global("h"), 1);
             EXPECT_EQ(Global("i"), 0);
         }},
    };
    RunScriptRows(
        *app_, rows, table_, count_, [&] { Reset(); }, [&](const std::string& code) { Lua(code); });
}

}  // namespace
