// Physics objects made from a model's tagged meshes in a real scene: kinds, groups, names,
// shapes, following an animated bone, bounds, event moves, and running without a scene.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AppFixture.h"
#include "engine/App.h"
#include "engine/model/C3DModel.h"
#include "engine/physics/C3DPhyobj.h"
#include "engine/physics/Physics.h"
#include "model/ModelFixtures.h"
#include "platform/physics/Actor.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Sdk.h"
#include "platform/physics/Shape.h"

using namespace fixtures;

namespace {

const float kTolerance = 1e-4f;

// The eight corners of a box (centre c, full sizes s), all on one bone.
M3dMesh BoxMesh(const char* name, float cx, float cy, float cz, float sx, float sy, float sz,
                uint8_t bone = 0) {
    M3dMesh m = Mesh(name);
    m.vertices.clear();
    for (int i = 0; i < 8; ++i) {
        m.vertices.push_back(Vertex(cx + ((i & 1) ? sx : -sx) / 2, cy + ((i & 2) ? sy : -sy) / 2,
                                    cz + ((i & 4) ? sz : -sz) / 2, bone));
    }
    return m;
}

// Hips at the origin, Spine at (0, 1, 0); "Lean" turns Hips (and so everything) +90 degrees about z.
M3dFile TaggedModel() {
    M3dFile f = TwoBoneModel();
    f.meshes = {
        BoxMesh("body", 0, 1, 0, 1, 2, 1),
        BoxMesh("[rigid]Hips/AABBcapsule", 0, 0.5f, 0, 1, 3, 1),
        BoxMesh("[rigid]Spine/box//10", 0, 1.5f, 0, 0.5f, 1, 0.5f, 1),
        BoxMesh("[rigid]Hips/sphere/[base]", 0, 0.5f, 0, 1, 1, 1),
        BoxMesh("[fixed]AABB", 0, -0.5f, 0, 20, 1, 20),
        BoxMesh("[event_07]AABB", 5, 1, 5, 2, 2, 2),
        BoxMesh("[wind_0_m3_10]AABB", -5, 1, 5, 2, 2, 2),
        BoxMesh("[rigid]Hips/cone", 0, 0, 0, 1, 1, 1),
        BoxMesh("[cloth]skirt", 0, 0.5f, 0, 1, 1, 1),
        BoxMesh("[rigidEx]Nobody/capsule", 3, 0, 0, 4, 1, 1),
    };
    M3dAnimeSet lean;
    lean.name = MakeM3dName("Lean");
    BoneTrack turn, none;
    float a = 3.14159265f / 4;
    turn.rotationKeys = {{0, 0, 0, std::sin(a), std::cos(a)}};
    lean.boneTracks = {turn, none};
    lean.morphTracks.resize(f.meshes.size());
    f.animeSets = {lean};
    return f;
}

class PhyobjModel : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_TRUE(StartPhysics());
    }
    void TearDown() override {
        delete model_;
        AppFixture::TearDown();
    }
    C3DModel* Load(bool enemy = false, bool physicsOff = false) {
        std::string image = Image(TaggedModel());
        model_ = new C3DModel;
        model_->LoadImage("Test\\m.m3d", reinterpret_cast<const uint8_t*>(image.data()), image.size());
        EXPECT_EQ(model_->loaded, 1);
        strcpy(model_->shapeName, enemy ? "ENEMY_3" : "PLAYER");
        model_->isEnemy = enemy;
        model_->physicsOff = physicsOff;
        model_->SetAnime(0, "Lean", 0, 0);
        model_->UpdatePose();
        model_->CreatePhyobjs();
        return model_;
    }
    phys::Scene& Scene() { return *app_->physics->scene; }
    C3DModel* model_ = nullptr;
};

TEST_F(PhyobjModel, TaggedMeshesBecomeObjectsWithTheTablesGroupsAndNames) {
    struct Expect {
        const char* name;
        int32_t group, enemyGroup;
        bool bone, actor;
        const char* actorName;  // "" : the model's shape name
    } expect[] = {
        {"Hips", 1, 7, true, true, ""},  {"Spine", 10, 11, true, true, ""},
        {"Hips", 6, 6, true, true, ""},  {"", 5, 5, false, true, ""},
        {"07", 9, 9, false, true, "07"}, {"0 -3 10", 12, 12, false, true, "0 -3 10"},
        {"Hips", 1, 7, true, false, ""}, {"Nobody", 2, 2, false, true, ""},
    };
    for (bool enemy : {false, true}) {
        C3DModel* m = Load(enemy);
        ASSERT_EQ(m->phyobjs.size(), sizeof expect / sizeof expect[0]);
        for (size_t i = 0; i < m->phyobjs.size(); ++i) {
            const C3DPhyobj& o = *m->phyobjs[i];
            const Expect& e = expect[i];
            EXPECT_STREQ(o.name, e.name) << i;
            EXPECT_EQ(o.group, enemy ? e.enemyGroup : e.group) << i;
            EXPECT_EQ(o.bone != nullptr, e.bone) << i;
            ASSERT_EQ(o.actor != nullptr, e.actor) << i;
            if (o.actor) {
                EXPECT_EQ(o.actor->GetShape().Group(), uint32_t(o.group)) << i;
                EXPECT_STREQ(o.actor->Name(), e.actorName[0] ? e.actorName : m->shapeName) << i;
            }
        }
        EXPECT_EQ(m->meshes[0].hasPhyobj, 0);
        EXPECT_EQ(m->meshes[7].hasPhyobj, 1);  // unknown shape: hidden, kept, no actor
        EXPECT_EQ(m->meshes[8].hasPhyobj, 0);  // cloth is not a physics object
        EXPECT_EQ(m->phyobjs[2]->isBase, 1);
        EXPECT_EQ(Scene().ActorCount(), 7u);
        delete m;
        model_ = nullptr;
        EXPECT_EQ(Scene().ActorCount(), 0u);
    }
}

TEST_F(PhyobjModel, ShapesAreFittedToTheirMeshes) {
    C3DModel* m = Load();
    // AABBcapsule on a mesh 1 wide and 3 tall: upright capsule, radius 0.5, height 2.
    phys::Shape& capsule = m->phyobjs[0]->actor->GetShape();
    EXPECT_EQ(capsule.Type(), phys::ShapeType::kCapsule);
    EXPECT_FLOAT_EQ(capsule.Radius(), 0.5f);
    EXPECT_FLOAT_EQ(capsule.Height(), 2.0f);
    EXPECT_NEAR(capsule.GlobalOrientationQuat().w, 1.0f, kTolerance);
    EXPECT_NEAR(capsule.GlobalPosition().y, 0.5f, kTolerance);
    // capsule on a bar 4 long along x: radius 0.5, height 3, lying along x.
    phys::Shape& bar = m->phyobjs[7]->actor->GetShape();
    EXPECT_FLOAT_EQ(bar.Radius(), 0.5f);
    EXPECT_FLOAT_EQ(bar.Height(), 3.0f);
    phys::Quat q = bar.GlobalOrientationQuat();
    float axisY_x = 2 * (q.x * q.y - q.z * q.w);  // world x of the capsule's own axis
    EXPECT_NEAR(std::fabs(axisY_x), 1.0f, kTolerance);
    phys::Shape& box = m->phyobjs[2]->actor->GetShape();
    EXPECT_EQ(box.Type(), phys::ShapeType::kSphere);
    EXPECT_FLOAT_EQ(box.Radius(), 0.5f);
    // The floor is found where the mesh is.
    phys::Shape* found[8];
    EXPECT_EQ(Scene().OverlapSphereShapes(phys::Sphere{{9, -0.5f, 9}, 0.1f}, 1u << 5, 8, found), 1u);
}

TEST_F(PhyobjModel, BoneObjectsFollowTheAnimatedBoneAfterTheStep) {
    C3DModel* m = Load();
    const float p[3] = {10, 0, 0};
    m->SetAnime(0, "Lean", 0, 1);
    m->UpdatePose();
    m->PlacePhyobjs(p, gpu::Quaternion::Identity());
    m->MovePhyobjActors();
    phys::Actor& attack = *m->phyobjs[1]->actor;               // on Spine, centred 0.5 above its pivot
    EXPECT_NEAR(attack.GlobalPosition().y, 1.5f, kTolerance);  // kinematic move still pending
    Scene().Simulate(1.0f / 60.0f);
    // Everything turns +90 degrees about z around the origin, then moves by p.
    phys::Vec3 at = attack.GlobalPosition();
    EXPECT_NEAR(at.x, 8.5f, kTolerance);
    EXPECT_NEAR(at.y, 0.0f, kTolerance);
    phys::Shape* found[8];
    EXPECT_EQ(Scene().OverlapSphereShapes(phys::Sphere{{8.5f, 0, 0}, 0.1f}, 1u << 10, 8, found), 1u);
    // The base object keeps its offset 0 and sits on the Hips pivot.
    EXPECT_NEAR(m->phyobjs[2]->actor->GlobalPosition().x, 10.0f, kTolerance);
    EXPECT_NEAR(m->phyobjs[2]->actor->GlobalPosition().y, 0.0f, kTolerance);
    // Bounds: bone objects outside groups 10, 11, 13: the capsule box (1 x 3 turned) and the
    // base sphere's box, both around the Hips pivot at p.
    float centre[3], half[3];
    m->GetPhyobjBounds(centre, half);
    EXPECT_NEAR(centre[0], 9.5f, kTolerance);
    EXPECT_NEAR(half[0], 1.5f, kTolerance);
    EXPECT_NEAR(half[1], 0.5f, kTolerance);
}

TEST_F(PhyobjModel, EventMovesAddToTheCurrentPoseAndTheLastOneInAFrameWins) {
    C3DModel* m = Load();
    phys::Actor& trigger = *m->phyobjs[4]->actor;
    m->MovePhyobj("07", 0, 2, 0);
    m->MovePhyobj("07", 0, 3, 0);
    m->MovePhyobj("missing", 1, 1, 1);
    Scene().Simulate(1.0f / 60.0f);
    EXPECT_NEAR(trigger.GlobalPosition().y, 4.0f, kTolerance);
}

TEST_F(PhyobjModel, ARestingMapObjectMovedByAnEventIsFoundWhereItMovedTo) {
    C3DModel* m = Load();
    phys::Shape* found[8];
    const uint32_t eventGroup = 1u << 9;
    // Steps with no move let the object rest; then one move, one step, and the queries see it
    // at its new place only. Resting again and moving back works the same way.
    for (float dz : {10.0f, -10.0f}) {
        for (int i = 0; i < 5; ++i) {
            Scene().Simulate(1.0f / 60.0f);
        }
        float fromZ = m->phyobjs[4]->actor->GlobalPosition().z;
        m->MovePhyobj("07", 0, 0, dz);
        Scene().Simulate(1.0f / 60.0f);
        float toZ = fromZ + dz;
        EXPECT_NEAR(m->phyobjs[4]->actor->GlobalPosition().z, toZ, kTolerance);
        EXPECT_EQ(Scene().OverlapSphereShapes(phys::Sphere{{5, 1, toZ}, 0.1f}, eventGroup, 8, found), 1u);
        EXPECT_EQ(Scene().OverlapSphereShapes(phys::Sphere{{5, 1, fromZ}, 0.1f}, eventGroup, 8, found), 0u);
        phys::Bounds box{{4.5f, 0.5f, toZ - 0.5f}, {5.5f, 1.5f, toZ + 0.5f}};
        EXPECT_EQ(Scene().OverlapAABBShapes(box, eventGroup, 8, found), 1u);
    }
    // The floor that never moved is still found where it lies.
    EXPECT_EQ(Scene().OverlapSphereShapes(phys::Sphere{{9, -0.5f, 9}, 0.1f}, 1u << 5, 8, found), 1u);
}

TEST_F(PhyobjModel, PhysicsOffHidesEveryTaggedMeshAndMakesNothing) {
    C3DModel* m = Load(false, true);
    EXPECT_TRUE(m->phyobjs.empty());
    EXPECT_EQ(m->meshes[0].visible, 1);
    for (int i = 1; i < m->numMeshes; ++i) {
        EXPECT_EQ(m->meshes[i].visible, 0) << i;
    }
    EXPECT_EQ(Scene().ActorCount(), 0u);
    float centre[3], half[3];
    m->GetPhyobjBounds(centre, half);
    EXPECT_EQ(centre[1], 0.0f);
    EXPECT_EQ(half[1], -FLT_MAX);
}

TEST_F(PhyobjModel, WithoutASceneObjectsHaveNoActorsAndNothingBreaks) {
    app_->physics->sdk->ReleaseScene(*app_->physics->scene);
    app_->physics->scene = nullptr;
    C3DModel* m = Load();
    ASSERT_EQ(m->phyobjs.size(), 8u);
    for (const C3DPhyobj* o : m->phyobjs) {
        EXPECT_EQ(o->actor, nullptr);
    }
    const float p[3] = {1, 2, 3};
    m->PlacePhyobjs(p, gpu::Quaternion::Identity());
    m->MovePhyobjActors();
    m->MovePhyobj("07", 1, 0, 0);
    float centre[3], half[3];
    m->GetPhyobjBounds(centre, half);
    EXPECT_NEAR(centre[0], 1.0f, kTolerance);
}

}  // namespace
