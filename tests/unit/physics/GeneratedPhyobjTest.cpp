// Physics objects of the generator's models: an enemy whose attack box follows its animated arm,
// and a map block whose shapes the stage's queries find by group and name.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AppFixture.h"
#include "engine/App.h"
#include "engine/model/C3DModel.h"
#include "engine/physics/C3DPhyobj.h"
#include "engine/physics/Physics.h"
#include "platform/os/FileSystem.h"
#include "platform/physics/Actor.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"
#include "platform/physics/UserRaycastReport.h"

namespace {

std::string StagePath(const char* packPath) {
    std::string p = packPath;
    for (char& c : p) {
        if (c == '\\')
            c = '/';
    }
    return std::string(QM_GAME_DIR) + "/../content/QM_Pack/" + p;
}

class NearestOfMask : public phys::UserRaycastReport {
public:
    explicit NearestOfMask(uint32_t m) : mask(m) {}
    bool onHit(const phys::RaycastHit& hit) override {
        if (((mask >> hit.shape->Group()) & 1u) && hit.distance < nearest) {
            nearest = hit.distance;
            name = hit.shape->GetActor().Name();
        }
        return true;
    }
    uint32_t mask;
    float nearest = INFINITY;
    std::string name;
};

class GeneratedPhyobjs : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_TRUE(StartPhysics());
    }
    void TearDown() override {
        for (C3DModel* m : models_) delete m;
        AppFixture::TearDown();
    }
    // The model as its owner prepares it: pose, position, shape name, then the objects.
    bool Load(const char* packPath, const char* shapeName, bool enemy, float x) {
        if (!os::ReadWholeFile(StagePath(packPath), image_)) {
            return false;
        }
        model_ = new C3DModel;
        models_.push_back(model_);
        model_->LoadImage(packPath, reinterpret_cast<const uint8_t*>(image_.data()), image_.size());
        EXPECT_EQ(model_->loaded, 1);
        model_->SetAnime(0, "Init", 0, 1);
        model_->UpdatePose();
        model_->position[0] = x;
        strcpy(model_->shapeName, shapeName);
        model_->isEnemy = enemy;
        model_->CreatePhyobjs();
        return true;
    }
    phys::Scene& Scene() { return *app_->physics->scene; }

    C3DModel* model_ = nullptr;  // the last loaded
    std::vector<C3DModel*> models_;
    std::string image_;
};

TEST_F(GeneratedPhyobjs, TheEnemysAttackBoxFollowsItsArm) {
    if (!Load("Agent\\Golem\\Golem.m3d", "ENEMY_3", true, 0)) {
        GTEST_SKIP() << "demo content not generated";
    }
    ASSERT_EQ(model_->phyobjs.size(), 2u);
    const C3DPhyobj& body = *model_->phyobjs[0];
    const C3DPhyobj& attack = *model_->phyobjs[1];
    EXPECT_STREQ(body.name, "Root");
    EXPECT_EQ(body.group, 7);
    EXPECT_STREQ(attack.name, "Arm");
    EXPECT_EQ(attack.group, 11);
    ASSERT_NE(attack.actor, nullptr);
    EXPECT_STREQ(attack.actor->Name(), "ENEMY_3");
    ASSERT_NE(attack.bone, nullptr);
    float reach = std::sqrt(attack.localOffset[0] * attack.localOffset[0] +
                            attack.localOffset[1] * attack.localOffset[1] +
                            attack.localOffset[2] * attack.localOffset[2]);
    ASSERT_GT(reach, 0.1f);

    const float at[3] = {4, 0, -2};
    phys::Vec3 before{};
    for (float time : {0.0f, 10.0f}) {  // the arm swings through the attack
        model_->SetAnime(0, "Attack", time, 1);
        model_->UpdatePose();
        model_->PlacePhyobjs(at, gpu::Quaternion::Identity());
        model_->MovePhyobjActors();
        Scene().Simulate(1.0f / 60.0f);
        phys::Vec3 p = attack.actor->GlobalPosition();
        const float* pivot = attack.bone->position;
        float dx = p.x - (at[0] + pivot[0]), dy = p.y - (at[1] + pivot[1]), dz = p.z - (at[2] + pivot[2]);
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), reach, 1e-4f) << time;
        if (time > 0.0f) {
            float moved = std::fabs(p.x - before.x) + std::fabs(p.y - before.y) + std::fabs(p.z - before.z);
            EXPECT_GT(moved, 0.1f);
        }
        before = p;
    }
    // The heroine's melee query (group 7 only) finds the body, not the attack box.
    phys::Shape* found[8];
    phys::Vec3 b = body.actor->GlobalPosition();
    ASSERT_EQ(Scene().OverlapSphereShapes(phys::Sphere{b, 0.2f}, 1u << 7, 8, found), 1u);
    EXPECT_EQ(&found[0]->GetActor(), body.actor);
}

TEST_F(GeneratedPhyobjs, AMapBlocksShapesHaveTheirGroupsAndNames) {
    if (!Load("Chapter\\1\\Map_Aa.m3d", "MapObject", false, 20)) {
        GTEST_SKIP() << "demo content not generated";
    }
    struct Expect {
        int32_t group;
        const char* actorName;
    } expect[] = {{5, "MapObject"}, {8, "MapObject"}, {8, "MapObject"}, {8, "MapObject"},
                  {8, "MapObject"}, {9, "01"},        {12, "0 3 0"},    {17, "MapObject"}};
    ASSERT_EQ(model_->phyobjs.size(), sizeof expect / sizeof expect[0]);
    for (size_t i = 0; i < model_->phyobjs.size(); ++i) {
        const C3DPhyobj& o = *model_->phyobjs[i];
        EXPECT_EQ(o.group, expect[i].group) << i;
        ASSERT_NE(o.actor, nullptr) << i;
        EXPECT_STREQ(o.actor->Name(), expect[i].actorName) << i;
    }
    // The ground test's ray (groups 5 and 8) meets the floor's top at y = 0 of the block at x = 20.
    NearestOfMask ground(0x120);
    Scene().RaycastAllShapes(phys::Ray{{20, 1, 0}, {0, -1, 0}}, ground);
    EXPECT_NEAR(ground.nearest, 1.0f, 1e-4f);
    EXPECT_EQ(ground.name, "MapObject");
    // The side walls stop a walk along x except through their gap around z = 0.
    NearestOfMask wallAside(0x100), wallGap(0x100);
    Scene().RaycastAllShapes(phys::Ray{{20, 1, 6}, {1, 0, 0}}, wallAside);
    EXPECT_NEAR(wallAside.nearest, 9.5f, 1e-4f);
    Scene().RaycastAllShapes(phys::Ray{{20, 1, 0}, {1, 0, 0}}, wallGap);
    EXPECT_TRUE(wallGap.name.empty());
    // The event trigger is found by the heroine's event query (group 9) and named by its number.
    phys::Shape* found[8];
    phys::Bounds heroine{{19.7f, 0.0f, -8.3f}, {20.3f, 1.6f, -7.7f}};
    ASSERT_EQ(Scene().OverlapAABBShapes(heroine, 1u << 9, 8, found), 1u);
    EXPECT_STREQ(found[0]->GetActor().Name(), "01");
    int n = 10 * (found[0]->GetActor().Name()[0] - '0') + (found[0]->GetActor().Name()[1] - '0');
    EXPECT_EQ(n, 1);
}

// No chapter's continue point can be jumped over: the 300 ms jumps along chapter 1's way east may
// take off from the step's top (0.75), which lifts the bottom of her body to about 3, and her body
// is only 0.3 wide, so a trigger 2 high is crossed in the air. Each block stands 100 apart.
TEST_F(GeneratedPhyobjs, AJumpStillMeetsEveryContinuePoint) {
    struct Block {
        const char* path;
        float triggerX;  // the trigger's centre in the block
    };
    const Block blocks[] = {
        {"Chapter\\1\\Map_Ab.m3d", 0},  {"Chapter\\2\\Map_Ab.m3d", 5},  {"Chapter\\3\\Map_Ab.m3d", 5},
        {"Chapter\\4\\Map_Ab.m3d", 5},  {"Chapter\\5\\Map_Ab.m3d", 5},  {"Chapter\\6\\Map_Ab.m3d", 5},
        {"Chapter\\9\\Map_Aa.m3d", 5},  {"Chapter\\10\\Map_Aa.m3d", 5}, {"Chapter\\11\\Map_Aa.m3d", 5},
        {"Chapter\\12\\Map_Aa.m3d", 5}, {"Chapter\\13\\Map_Aa.m3d", 5}, {"Chapter\\14\\Map_Aa.m3d", 5}};
    for (size_t i = 0; i < sizeof blocks / sizeof blocks[0]; ++i) {
        float at = 100.0f * float(i);
        if (!Load(blocks[i].path, "MapObject", false, at)) {
            GTEST_SKIP() << "demo content not generated";
        }
        float x = at + blocks[i].triggerX;
        for (float bottom : {0.0f, 3.0f, 4.0f}) {
            phys::Shape* found[8];
            phys::Bounds heroine{{x - 0.15f, bottom, -0.15f}, {x + 0.15f, bottom + 1.6f, 0.15f}};
            ASSERT_EQ(Scene().OverlapAABBShapes(heroine, 1u << 9, 8, found), 1u)
                << blocks[i].path << " " << bottom;
            EXPECT_STREQ(found[0]->GetActor().Name(), "05") << blocks[i].path << " " << bottom;
        }
    }
}

}  // namespace
