// The last story chapter's boss from the built pack, in a real scene: the shapes its model's
// tags make, the hit rules reaching it only through the parts its script names (each with its
// own guard), and its fight (a slam that strikes only after a long wind-up, a fan of shots,
// the aura it shows at half its life).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "agent/AgentFixture.h"
#include "engine/model/C3DModel.h"
#include "engine/physics/C3DPhyobj.h"
#include "engine/physics/Physics.h"
#include "platform/physics/Actor.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"
#include "stage/HitSeams.h"
#include "stage/ResolveHit.h"
#include "stage/effect/EffectData.h"
#include "stage/effect/EffectInstance.h"

namespace {

// The hits' sparks are not this test's business.
int32_t NoEffect(const char*, float, float, float, float, float, float) {
    return 0;
}

class LastBoss : public AgentFixture {
protected:
    void SetUp() override {
        AgentFixture::SetUp();
        MountBuiltPack();
        gSpawnEffect = NoEffect;
        stage_->state = kStagePlay;
        app_->status->level = 1;
        app_->physics = new Physics;
        ASSERT_TRUE(app_->physics->Init());
        ASSERT_TRUE(app_->physics->CreateScene());
        boss_ = new EnemyAgent;
        boss_->slot = 1;
        stage_->agents[1] = boss_;
        boss_->Init("Garza", 0, 0);
        ASSERT_NE(boss_->model, nullptr);
        ASSERT_EQ(boss_->model->loaded, 1) << "build the packs target first";
        heroine_ = Place<PlayerAgent>(0);
        heroine_->life = heroine_->maxLife = 100;
    }
    void TearDown() override {
        gSpawnEffect = SpawnEffect;
        stage_->ReleaseEffectTypes();
        stage_->ReleaseAgents();
        AgentFixture::TearDown();
    }
    C3DPhyobj* Part(const char* name) {
        for (C3DPhyobj* o : boss_->model->phyobjs) {
            if (std::strcmp(o->name, name) == 0)
                return o;
        }
        return nullptr;
    }
    // Her swing landing on the actor of the named shape: the hit's result and the life it took.
    std::pair<int32_t, int32_t> Strike(const char* shape) {
        C3DPhyobj* o = Part(shape);
        EXPECT_NE(o, nullptr) << shape;
        if (!o || !o->actor)
            return {-1, 0};
        boss_->flash = boss_->invincible = 0;
        int32_t before = boss_->life;
        int32_t hit = ResolveEnemyHit(stage_, "PLAYER", o->actor);
        return {hit, before - boss_->life};
    }
    // Updates as the stage runs them, with her standing at (x, 0, 0) and it at the origin.
    void Frames(int n, float x) {
        heroine_->pos[0] = x;
        for (int i = 0; i < n; ++i) {
            boss_->pos[0] = boss_->pos[1] = boss_->pos[2] = 0;
            gCurrentAgentSlot = 1;
            boss_->Update();
        }
    }

    EnemyAgent* boss_ = nullptr;
    PlayerAgent* heroine_ = nullptr;
};

TEST_F(LastBoss, ItsTagsMakeTheirShapesAndItsBannerAndAuraStayMeshes) {
    struct Expect {
        const char* name;
        int32_t group;
        phys::ShapeType shape;
        int32_t flow;
    } expect[] = {
        {"Body", 7, phys::ShapeType::kCapsule, 0}, {"Head", 7, phys::ShapeType::kSphere, 0},
        {"Core", 7, phys::ShapeType::kSphere, 1},  {"HandL", 2, phys::ShapeType::kBox, 0},
        {"HandR", 11, phys::ShapeType::kBox, 0},
    };
    const C3DModel& m = *boss_->model;
    ASSERT_EQ(m.phyobjs.size(), sizeof expect / sizeof expect[0]);
    for (size_t i = 0; i < m.phyobjs.size(); ++i) {
        const C3DPhyobj& o = *m.phyobjs[i];
        SCOPED_TRACE(expect[i].name);
        EXPECT_STREQ(o.name, expect[i].name);
        EXPECT_EQ(o.group, expect[i].group);
        EXPECT_EQ(o.isFlow, expect[i].flow);
        ASSERT_NE(o.actor, nullptr);
        EXPECT_EQ(o.actor->GetShape().Type(), expect[i].shape);
        EXPECT_STREQ(o.actor->Name(), "ENEMY_1");
    }
    // The body's capsule stands on the model's axes: radius half its width (1.0), the height
    // between its caps its height (1.8) less its width.
    const phys::Shape& body = Part("Body")->actor->GetShape();
    EXPECT_NEAR(body.Radius(), 0.5f, 1e-4f);
    EXPECT_NEAR(body.Height(), 0.8f, 1e-4f);
    EXPECT_NEAR(std::fabs(Part("Body")->localRotation.w), 1.0f, 1e-4f) << "upright, not turned";
    for (int i = 0; i < m.numMeshes; ++i) {
        const C3DMesh& mesh = m.meshes[i];
        if (std::strcmp(mesh.name, "[clothEx]banner") == 0) {
            EXPECT_EQ(mesh.isCloth, 0);
            EXPECT_EQ(mesh.hasPhyobj, 0);
            EXPECT_EQ(mesh.visible, 1);
        }
        if (std::strcmp(mesh.name, "aura") == 0) {
            EXPECT_EQ(mesh.visible, 0);
        }
    }
}

// Her strike counts only through a named part: the core takes the full blow, the head less and
// the body least; the extra shape of its left fist, not a part (and outside the groups her
// strikes meet), takes nothing.
TEST_F(LastBoss, HitsLandOnlyOnItsNamedPartsWithEachPartsGuard) {
    ASSERT_EQ(boss_->shotTarget, 2);
    heroine_->attack = 4;
    heroine_->knockBack = 0;
    auto core = Strike("Core"), head = Strike("Head"), body = Strike("Body"), fist = Strike("HandL");
    EXPECT_EQ(core.first, 1);
    EXPECT_EQ(head.first, 1);
    EXPECT_EQ(body.first, 1);
    EXPECT_EQ(fist.first, 0);
    EXPECT_EQ(fist.second, 0);
    // Raw damage 5 or 6 against guard 2 + bonus: core -2 (no guard left), head 0, body 1.
    EXPECT_GE(core.second, 5);
    EXPECT_LE(head.second, 4);
    EXPECT_GE(head.second, 3);
    EXPECT_LE(body.second, 3);
    EXPECT_LT(body.second, core.second);
}

// Near her it slams: half a second of wind-up with no strike in it, then the fist strikes for
// 8 frames and rests again. Kept at a distance it throws a fan of three shots.
TEST_F(LastBoss, ItSlamsAfterAPlainWindUpAndThrowsAFanFromAfar) {
    boss_->gravity = 0;
    boss_->state = 6;
    Frames(2, 10.0f);
    ASSERT_EQ(boss_->state, 8) << "it has seen her";
    Frames(1, 0.9f);
    ASSERT_EQ(boss_->state, 10);
    std::vector<int32_t> striking;
    for (int i = 0; i < 80 && boss_->state == 10; ++i) {
        Frames(1, 0.9f);
        if (boss_->attack > 0)
            striking.push_back(boss_->counter);
    }
    std::vector<int32_t> window;
    for (int32_t c = 30; c < 38; ++c) window.push_back(c);
    EXPECT_EQ(striking, window);

    stage_->LoadEffectTypes();
    boss_->state = 8;
    boss_->counter = 0;
    Frames(180 + 60, 10.0f);
    std::vector<float> yaws;
    for (EffectInstance* e : stage_->effectInstances) {
        if (e && std::strcmp(e->type->name, "ENEMYSHOT") == 0)
            yaws.push_back(e->ypr[0]);
    }
    ASSERT_EQ(yaws.size(), 3u);
    std::sort(yaws.begin(), yaws.end());
    EXPECT_NEAR(yaws[1], 0.0f, 1e-4f) << "the middle one at her";
    EXPECT_NEAR(yaws[2] - yaws[1], 0.3f, 1e-4f);
    EXPECT_NEAR(yaws[1] - yaws[0], 0.3f, 1e-4f);
    EXPECT_EQ(boss_->state, 8) << "it goes on after the throw";
    EXPECT_EQ(LogText().find("Error"), std::string::npos) << LogText();
}

TEST_F(LastBoss, AtHalfItsLifeItRagesAndItsAuraShows) {
    auto auraVisible = [&] {
        for (int i = 0; i < boss_->model->numMeshes; ++i) {
            if (std::strcmp(boss_->model->meshes[i].name, "aura") == 0)
                return boss_->model->meshes[i].visible;
        }
        return -1;
    };
    boss_->gravity = 0;
    boss_->state = 8;
    ASSERT_EQ(boss_->maxLife, 60);
    boss_->life = 31;
    Frames(2, 10.0f);
    EXPECT_EQ(auraVisible(), 0);
    boss_->life = 30;
    Frames(2, 10.0f);
    EXPECT_EQ(auraVisible(), 1);
}

}  // namespace
