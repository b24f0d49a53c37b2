// The physics layer on a real Bullet world: stepping, group pairs, ray casts, overlap queries,
// kinematic moves and refused input.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/physics/Actor.h"
#include "platform/physics/OutputStream.h"
#include "platform/physics/PhysMath.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Sdk.h"
#include "platform/physics/Shape.h"
#include "platform/physics/SubStepListener.h"
#include "platform/physics/UserRaycastReport.h"

using namespace phys;

namespace {

// Runs the physics layer through its public interface on a real world, with a new SDK and scene
// for each test. The fixture builds both, hands the SDK a stream that records reports, and offers
// helpers that place kinematic or dynamic bodies and advance whole frames. Tests then read
// positions, hits or overlap results back from the scene, and the refusal tests also read the
// recorded codes. Sub-step timing underlies the motion tests: a frame of kStep is two sub-steps,
// so expected positions and counts depend on the timing set in the fixture. Derived fixtures add a
// ball over a slab and a row of boxes.
const float kStep = 1.0f / 60.0f;

// Keeps reports in arrival order, so a test can check the latest with codes.back() or the total
// with codes.size(). Assertions are answered with kContinue so that one does not end the test run.
class RecordingStream : public OutputStream {
public:
    void reportError(int32_t code, const char* message, const char*, int) override {
        codes.push_back(code);
        messages.push_back(message);
    }
    AssertResponse reportAssertViolation(const char*, const char*, int) override {
        return AssertResponse::kContinue;
    }
    void print(const char*) override {}
    std::vector<int32_t> codes;
    std::vector<std::string> messages;
};

// Keeps every hit and, like the game's collector, the nearest one among the groups of its mask.
class CollectingReport : public UserRaycastReport {
public:
    // The default of -1 means the report never asks the cast to stop.
    explicit CollectingReport(uint32_t m, int stopAfter = -1) : mask(m), stop(stopAfter) {}
    // The mask narrows only the nearest hit; the three lists take each hit whatever its group.
    // That lets one cast check both the full order and the filtered choice.
    bool onHit(const RaycastHit& hit) override {
        groups.push_back(hit.shape->Group());
        // A shape's actor may have no name, and building a std::string from a null pointer is
        // undefined, so null becomes an empty string.
        names.push_back(hit.shape->GetActor().Name() ? hit.shape->GetActor().Name() : "");
        distances.push_back(hit.distance);
        // Bit g of the mask stands for group g: a hit in group 5 passes 1u << 5 and fails 1u << 1.
        // The shift is defined only for groups below 32.
        if ((mask >> hit.shape->Group()) & 1u) {
            // The strict comparison keeps the first of two equally distant hits. Starting from
            // INFINITY lets the first finite distance win.
            if (hit.distance < nearest) {
                nearest = hit.distance;
                nearestName = names.back();
            }
        }
        // The current hit is already in the list when the limit is compared. With stop = 1 the
        // size is 1, 1 < 1 is false, and the cast ends after that one hit.
        return stop < 0 || int(groups.size()) < stop;
    }
    uint32_t mask;
    int stop;
    std::vector<uint32_t> groups;
    std::vector<std::string> names;
    std::vector<float> distances;
    float nearest = INFINITY;
    std::string nearestName;
};

class PhysicsLayer : public ::testing::Test {
protected:
    // The fatal assertions matter here: when one fails in SetUp, the framework skips the test
    // body, which would otherwise use a null scene.
    void SetUp() override {
        SdkDesc sdkDesc{};
        sdk_ = CreateSdk(kSdkVersion, sdkDesc, &stream_);
        ASSERT_NE(sdk_, nullptr);
        SceneDesc desc{Vec3{0.0f, -9.8f, 0.0f}, 1.0f / 60.0f, 8, TimeStepMethod::kFixed,
                       SimulationType::kSoftware};
        scene_ = sdk_->CreateScene(desc);
        ASSERT_NE(scene_, nullptr);
        // Replaces the timing given in the descriptor. Sub-steps become 1/120 s with at most 16
        // per call, and the frame tests count on exactly these two numbers.
        scene_->SetTiming(1.0f / 120.0f, 16, TimeStepMethod::kFixed);
    }
    void TearDown() override {
        // Deleting the SDK comes before stream_ is destroyed, so the SDK can still report while it
        // shuts down. Clearing the pointer makes another call harmless, because deleting null does
        // nothing. scene_ keeps its old value and must not be used until SetUp assigns it again.
        delete sdk_;
        sdk_ = nullptr;
    }

    // Returns null when the scene refuses the description, and does not assert, because the
    // bad-input test expects exactly that null. Pose takes the rotation before the position.
    Actor* Kinematic(const ShapeDesc& shape, Vec3 at, const char* name = nullptr, Quat rot = IdentityQuat()) {
        Actor* a = scene_->CreateActor(MakeActorDesc(shape, KinematicBody(), Pose{rot, at}));
        if (a) {
            a->SetName(name);
        }
        return a;
    }
    Actor* Dynamic(const ShapeDesc& shape, Vec3 at) {
        return scene_->CreateActor(MakeActorDesc(shape, DynamicBody(), Pose{IdentityQuat(), at}));
    }
    // Each pass is one game frame, so Frames(120) simulates two seconds in 240 sub-steps.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            scene_->Simulate(kStep);
        }
    }

    RecordingStream stream_;
    Sdk* sdk_ = nullptr;
    Scene* scene_ = nullptr;
};

// Builds a unit quaternion in x, y, z, w order from half the angle. For 0.785398 (45 degrees) y is
// about 0.383 and w about 0.924. A positive angle turns the x axis towards negative z, which the
// turned-bar cases rely on.
Quat AboutY(float radians) {
    return Quat{0.0f, std::sin(radians / 2), 0.0f, std::cos(radians / 2)};
}

// As floats, 1/60 is exactly twice 1/120, since halving only changes the exponent. No remainder
// should therefore build up over 600 frames, and 600 * 2 gives the 1200 checked below.
TEST_F(PhysicsLayer, EveryFrameOfOneSixtiethRunsExactlyTwoSubSteps) {
    for (int i = 0; i < 600; ++i) {
        uint64_t before = scene_->SubStepsRun();
        scene_->Simulate(kStep);
        ASSERT_EQ(scene_->SubStepsRun() - before, 2u) << "frame " << i;
    }
    // Less than one sub-step waits for the next call; far too much runs at most 16.
    scene_->Simulate(1.0f / 240.0f);
    EXPECT_EQ(scene_->SubStepsRun(), 1200u);
    scene_->Simulate(1.0f / 240.0f);
    EXPECT_EQ(scene_->SubStepsRun(), 1201u);
    // One second holds 120 sub-steps, but the limit lets only 16 run: 1201 + 16 = 1217.
    scene_->Simulate(1.0f);
    EXPECT_EQ(scene_->SubStepsRun(), 1217u);
}

// A dynamic ball of group 3 dropped on a kinematic slab of group 1.
class GroupPairs : public PhysicsLayer {
protected:
    // The slab's half height of 1 puts its top at y = 1, so a ball of radius 0.25 rests with its
    // centre at 1.25. It starts at 2 and falls 0.75, which takes about 0.4 s, so 120 frames leave
    // plenty of time to settle. Flags meant to affect the first contact must be set before this
    // call.
    void Drop() {
        slab_ = Kinematic(BoxShape(Vec3{5.0f, 1.0f, 5.0f}, 1), Vec3{0.0f, 0.0f, 0.0f});
        ball_ = Dynamic(SphereShape(0.25f, 3), Vec3{0.0f, 2.0f, 0.0f});
        ASSERT_NE(slab_, nullptr);
        ASSERT_NE(ball_, nullptr);
    }
    float BallY() const { return ball_->GlobalPosition().y; }
    Actor* slab_ = nullptr;
    Actor* ball_ = nullptr;
};

TEST_F(GroupPairs, ThePairSwitchDecidesWhetherTheBallRestsOrFallsThrough) {
    struct Case {
        bool collide;
        bool rests;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        TearDown();  // a fresh scene per case
        SetUp();
        // The pair is written as (3, 1) and read back as (1, 3), which checks that the order of
        // the groups does not matter.
        scene_->SetGroupCollisionFlag(3, 1, c.collide);
        EXPECT_EQ(scene_->GetGroupCollisionFlag(1, 3), c.collide);
        Drop();
        Frames(120);
        if (c.rests) {
            EXPECT_NEAR(BallY(), 1.25f, 0.05f);
        } else {
            // The slab's bottom face is at y = -1, so a centre below it shows the ball went
            // through and did not merely sink in.
            EXPECT_LT(BallY(), -1.0f);
        }
    }
}

TEST_F(GroupPairs, SwitchingOffAnExistingPairLetsTheRestingBallFall) {
    Drop();
    Frames(120);
    // Establishes that contact exists before the switch. Without it the test could pass with a
    // ball that never touched the slab.
    ASSERT_NEAR(BallY(), 1.25f, 0.05f);
    scene_->SetGroupCollisionFlag(1, 3, false);
    // One second of free fall covers about 4.9 units, enough to carry the ball from 1.25 to well
    // below the slab.
    Frames(60);
    EXPECT_LT(BallY(), -1.0f);
}

TEST_F(GroupPairs, SwitchingOnWhileOverlappingMakesContactAtOnce) {
    scene_->SetGroupCollisionFlag(1, 3, false);
    Drop();
    int frames = 0;
    // Lets the ball sink until its centre is at or below 0.6, about 33 frames from y = 2. The
    // limit of 120 ends the loop if the ball never gets there. At roughly 0.09 units a frame it
    // stops just under 0.6, closer to the top face at 1 than to the bottom at -1, so the solver
    // should push it upwards.
    while (BallY() > 0.6f && frames < 120) {
        Frames(1);
        ++frames;
    }
    ASSERT_GT(BallY(), 0.0f);  // inside the upper half of the slab
    scene_->SetGroupCollisionFlag(1, 3, true);
    Frames(120);
    EXPECT_NEAR(BallY(), 1.25f, 0.1f);  // pushed out through the nearer face and resting
}

TEST_F(GroupPairs, ChangingAShapesGroupRebuildsItsPairs) {
    // Only group 4 is switched off against the slab. The ball starts in group 3 and must first
    // rest, so the later fall can come only from its change of group.
    scene_->SetGroupCollisionFlag(1, 4, false);
    Drop();
    Frames(120);
    ASSERT_NEAR(BallY(), 1.25f, 0.05f);
    ball_->GetShape().SetGroup(4);
    Frames(60);
    EXPECT_LT(BallY(), -1.0f);
}

// The actors are created as far, near, middle, so a result in creation order would fail. Each
// distance is the centre's x less 0.5: 2 gives 1.5, 4 gives 3.5 and 6 gives 5.5. The box at y = 3
// begins at 2.5 and must not appear.
TEST_F(PhysicsLayer, ARayThroughThreeShapesReportsAllNearestFirst) {
    Kinematic(BoxShape(Vec3{0.5f, 0.5f, 0.5f}, 1), Vec3{6.0f, 0.0f, 0.0f}, "far");
    Kinematic(SphereShape(0.5f, 5), Vec3{2.0f, 0.0f, 0.0f}, "near");
    Kinematic(CapsuleShape(0.5f, 1.0f, 5), Vec3{4.0f, 0.0f, 0.0f}, "middle");
    Kinematic(BoxShape(Vec3{0.5f, 0.5f, 0.5f}, 5), Vec3{4.0f, 3.0f, 0.0f}, "beside");
    CollectingReport report(1u << 1);
    uint32_t n = scene_->RaycastAllShapes(Ray{Vec3{0, 0, 0}, Vec3{1, 0, 0}}, report);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(report.names, (std::vector<std::string>{"near", "middle", "far"}));
    EXPECT_EQ(report.groups, (std::vector<uint32_t>{5, 5, 1}));
    ASSERT_EQ(report.distances.size(), 3u);
    EXPECT_NEAR(report.distances[0], 1.5f, 1e-5f);
    EXPECT_NEAR(report.distances[1], 3.5f, 1e-5f);
    EXPECT_NEAR(report.distances[2], 5.5f, 1e-5f);
    // The report keeps the nearest of its mask: only the far box is in group 1.
    EXPECT_EQ(report.nearestName, "far");
    CollectingReport groupFive(1u << 5);
    scene_->RaycastAllShapes(Ray{Vec3{0, 0, 0}, Vec3{1, 0, 0}}, groupFive);
    EXPECT_EQ(groupFive.nearestName, "near");
    // A report that says stop ends the cast.
    CollectingReport once(kAllGroups, 1);
    // The hit that ends the cast is counted in the return value.
    EXPECT_EQ(scene_->RaycastAllShapes(Ray{Vec3{0, 0, 0}, Vec3{1, 0, 0}}, once), 1u);
}

// Which boxes a ray is tested against is the broadphase ray walk's choice: a ray running
// exactly along a box's face is not tested against it, along an axis (as every ground test
// runs) as well as askew.
TEST_F(PhysicsLayer, ARayAlongABoxFaceIsNotTestedAgainstIt) {
    Kinematic(BoxShape(Vec3{1.0f, 1.0f, 1.0f}, 5), Vec3{0.0f, 0.0f, 0.0f}, "block");
    // The block spans -1 to 1 on each axis. The askew ray drops 4 units to reach the top and
    // drifts only 0.04 in z, so it lands well inside. The zero counts are part of the expected
    // behaviour, so a change that turns them into hits alters the results of ground tests too.
    const struct {
        Vec3 origin, dir;
        uint32_t hits;
    } cases[] = {
        {{0.5f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 1},   // down through the top
        {{1.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 0},   // down along the face x = 1
        {{1.0f, 5.0f, 1.0f}, {0.0f, -1.0f, 0.0f}, 0},   // down along an edge
        {{-5.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, 0},   // across along the face z = 1
        {{-5.0f, 0.0f, 0.5f}, {1.0f, 0.0f, 0.0f}, 1},   // across through it
        {{0.5f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.01f}, 1},  // askew through the top
    };
    for (const auto& c : cases) {
        CollectingReport report(kAllGroups);
        EXPECT_EQ(scene_->RaycastAllShapes(Ray{c.origin, c.dir}, report), c.hits)
            << c.origin.x << " " << c.origin.y << " " << c.origin.z;
    }
}

TEST_F(PhysicsLayer, RaysStartingInsideHitAtZeroAndHaveNoLengthLimit) {
    Kinematic(BoxShape(Vec3{1.0f, 1.0f, 1.0f}, 5), Vec3{0.0f, 0.0f, 0.0f}, "around");
    Actor* deep = Kinematic(SphereShape(1.0f, 5), Vec3{0.0f, -50000.0f, 0.0f}, "deep");
    CollectingReport report(kAllGroups);
    // With the direction left at length 2, distances would come out halved, so the check on the
    // deep sphere also proves the normalising.
    Ray down{Vec3{0.2f, 0.5f, 0.0f}, Vec3{0.0f, -2.0f, 0.0f}};  // not unit length: normalised
    EXPECT_EQ(scene_->RaycastAllShapes(down, report), 2u);
    ASSERT_EQ(report.names.size(), 2u);
    EXPECT_EQ(report.names[0], "around");
    EXPECT_EQ(report.distances[0], 0.0f);
    EXPECT_EQ(report.names[1], "deep");
    // Half the chord by Pythagoras: sqrt(1 - 0.04) is about 0.98, so the ray enters the sphere
    // that far above its centre.
    const float rise = std::sqrt(1.0f - 0.2f * 0.2f);  // the ray passes 0.2 beside the centre
    // Near 50000 neighbouring floats are about 0.004 apart, which is why the tolerance is 0.01 and
    // not the tighter one used for short rays.
    EXPECT_NEAR(report.distances[1], 50000.5f - rise, 0.01f);
    // A shape's own ray test stops at its maximum distance.
    RaycastHit hit;
    EXPECT_FALSE(deep->GetShape().Raycast(down, 1000.0f, hit));
    ASSERT_TRUE(deep->GetShape().Raycast(down, INFINITY, hit));
    EXPECT_NEAR(hit.worldImpact.y, -50000.0f + rise, 0.01f);
    // On a unit sphere the outward normal equals the hit point minus the centre, here (0.2, rise,
    // 0).
    EXPECT_NEAR(hit.worldNormal.x, 0.2f, 1e-3f);
    EXPECT_NEAR(hit.worldNormal.y, rise, 1e-3f);
}

// The turned box shows a corner to the ray, so its surface lies sqrt(2) before the centre: 5 -
// 1.414 = 3.586. The second capsule argument is the length between the cap centres: half of 2 plus
// radius 0.5 reaches 1.5 above y = 5, so a ray from 10 travels 3.5. The ray beside the capsule
// passes at 0.6, outside its radius of 0.5.
TEST_F(PhysicsLayer, RayDistancesAreExactForEveryShapeKind) {
    struct Case {
        const char* what;
        ShapeDesc shape;
        Vec3 at;
        Quat rot;
        Ray ray;
        float distance;  // negative: no hit
    } cases[] = {
        {"sphere", SphereShape(1.0f, 0), {5, 0, 0}, IdentityQuat(), {{0, 0, 0}, {1, 0, 0}}, 4.0f},
        {"box", BoxShape({1, 1, 1}, 0), {5, 0, 0}, IdentityQuat(), {{0, 0, 0}, {1, 0, 0}}, 4.0f},
        {"turned box",
         BoxShape({1, 1, 1}, 0),
         {5, 0, 0},
         AboutY(0.785398f),
         {{0, 0, 0}, {1, 0, 0}},
         5.0f - std::sqrt(2.0f)},
        {"capsule side",
         CapsuleShape(1.0f, 2.0f, 0),
         {5, 0, 0},
         IdentityQuat(),
         {{0, 0, 0}, {1, 0, 0}},
         4.0f},
        {"capsule cap",
         CapsuleShape(0.5f, 2.0f, 0),
         {0, 5, 0},
         IdentityQuat(),
         {{0, 10, 0}, {0, -1, 0}},
         3.5f},
        {"capsule beside",
         CapsuleShape(0.5f, 2.0f, 0),
         {0, 0, 0},
         IdentityQuat(),
         {{-5, 0, 0.6f}, {1, 0, 0}},
         -1.0f},
        {"behind", SphereShape(1.0f, 0), {-5, 0, 0}, IdentityQuat(), {{0, 0, 0}, {1, 0, 0}}, -1.0f},
    };
    for (const Case& c : cases) {
        Actor* a = Kinematic(c.shape, c.at, c.what, c.rot);
        ASSERT_NE(a, nullptr) << c.what;
        CollectingReport report(kAllGroups);
        uint32_t n = scene_->RaycastAllShapes(c.ray, report);
        if (c.distance < 0.0f) {
            EXPECT_EQ(n, 0u) << c.what;
        } else {
            // Must be fatal, because the next line reads distances[0].
            ASSERT_EQ(n, 1u) << c.what;
            EXPECT_NEAR(report.distances[0], c.distance, 1e-4f) << c.what;
        }
        // The shape's own cast, and its distance-only cast to the same float.
        RaycastHit hit;
        float distance = -1.0f;
        bool met = a->GetShape().Raycast(c.ray, INFINITY, hit);
        // Both casts must agree on whether they hit, and on a hit the distances are compared with
        // exact equality, so the two paths have to give the very same float.
        EXPECT_EQ(a->GetShape().RaycastDistance(c.ray, INFINITY, distance), met) << c.what;
        if (met) {
            EXPECT_EQ(distance, hit.distance) << c.what;
        }
        // Released so that the next case meets one shape only; a leftover would change its hit
        // count.
        scene_->ReleaseActor(*a);
    }
}

class Overlaps : public PhysicsLayer {
protected:
    // 25 unit boxes in a row along x, every fifth in group 7, the rest in group 5.
    void Row() {
        for (int i = 0; i < 25; ++i) {
            // Boxes 4, 9, 14, 19 and 24 go to group 7, leaving twenty in group 5.
            uint32_t group = i % 5 == 4 ? 7 : 5;
            row_.push_back(Kinematic(BoxShape({0.4f, 0.4f, 0.4f}, group), Vec3{float(i), 0.0f, 0.0f}));
        }
    }
    // Index i is the box at x = i. The scene owns the actors, so an entry must be replaced once
    // its actor is released, as the selection test does for row_[0].
    std::vector<Actor*> row_;
};

TEST_F(Overlaps, SelectByMaskAndReturnTheOldestUpToTheLimit) {
    // The group table plays no part in queries.
    for (uint32_t g = 0; g < kGroupCount; ++g) {
        scene_->SetGroupCollisionFlag(5, g, false);
        scene_->SetGroupCollisionFlag(7, g, false);
    }
    Row();
    Shape* found[8] = {};
    Bounds all{{-1, -1, -1}, {30, 1, 1}};
    ASSERT_EQ(scene_->OverlapAABBShapes(all, 1u << 5, 8, found), 8u);
    // Index 4 is skipped because it is in group 7, and the limit of 8 is reached at index 8.
    int expected[8] = {0, 1, 2, 3, 5, 6, 7, 8};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(&found[i]->GetActor(), row_[expected[i]]) << i;
    }
    // Excluded actors take no places: the next oldest fill them.
    const Actor* excluded[2] = {row_[1], row_[6]};
    ASSERT_EQ(scene_->OverlapAABBShapes(all, 1u << 5, 8, found, excluded, 2), 8u);
    // Boxes 1 and 6 are excluded, 4 and 9 fail the mask, so the eight places extend to index 11.
    int past[8] = {0, 2, 3, 5, 7, 8, 10, 11};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(&found[i]->GetActor(), row_[past[i]]) << i;
    }
    // The sphere covers x from -8 to 32 and so the whole row. Only five boxes pass the mask, fewer
    // than the limit, and the count says how many entries of found are valid.
    ASSERT_EQ(scene_->OverlapSphereShapes(Sphere{{12, 0, 0}, 20.0f}, 1u << 7, 8, found), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(&found[i]->GetActor(), row_[i * 5 + 4]);
    }
    EXPECT_EQ(scene_->OverlapSphereShapes(Sphere{{12, 0, 0}, 20.0f}, (1u << 5) | (1u << 7), 3, found), 3u);
    EXPECT_EQ(scene_->OverlapSphereShapes(Sphere{{12, 0, 0}, 20.0f}, 1u << 6, 8, found), 0u);
    // The order is creation order, not where the shapes are: releasing and re-creating the
    // first box puts it last.
    scene_->ReleaseActor(*row_[0]);
    row_[0] = Kinematic(BoxShape({0.4f, 0.4f, 0.4f}, 5), Vec3{0.0f, 0.0f, 0.0f});
    // Bounds ending at x = 2.5 take in boxes 0 to 2, since box 3 starts at 2.6. The expected order
    // is 1, 2, 0.
    ASSERT_EQ(scene_->OverlapAABBShapes(Bounds{{-1, -1, -1}, {2.5f, 1, 1}}, 1u << 5, 8, found), 3u);
    EXPECT_EQ(&found[0]->GetActor(), row_[1]);
    EXPECT_EQ(&found[2]->GetActor(), row_[0]);
}

// Several cases overlap by bounds but not by shape. The box at (2, 2, 0) has its nearest corner at
// (1, 1), 1.414 from the origin and beyond radius 1. Spheres exactly 2 apart with radii 1 and 1
// count as touching. The capsule at (1.4, 1.5) has its lower cap centre at y = 0.5, so the
// distance is about 1.487, just under 1 + 0.5.
TEST_F(Overlaps, TestsAreExactNotByBounds) {
    struct Case {
        const char* what;
        ShapeDesc shape;
        Vec3 at;
        Quat rot;
        bool sphere;  // query: unit sphere at the origin, else box half (2, 0.1, 0.1) at the origin
        // Used only by the box query; sphere cases fill it with the identity.
        Quat queryRot;
        bool expect;
    } cases[] = {
        {"spheres touching", SphereShape(1.0f, 0), {2, 0, 0}, IdentityQuat(), true, IdentityQuat(), true},
        {"spheres apart", SphereShape(1.0f, 0), {2.01f, 0, 0}, IdentityQuat(), true, IdentityQuat(), false},
        {"box corner out of reach",
         BoxShape({1, 1, 1}, 0),
         {2, 2, 0},
         IdentityQuat(),
         true,
         IdentityQuat(),
         false},
        {"box face within reach",
         BoxShape({1, 1, 1}, 0),
         {1.9f, 0, 0},
         IdentityQuat(),
         true,
         IdentityQuat(),
         true},
        {"capsule side",
         CapsuleShape(0.5f, 2.0f, 0),
         {1.4f, 1.5f, 0},
         IdentityQuat(),
         true,
         IdentityQuat(),
         true},
        {"capsule cap out of reach",
         CapsuleShape(0.5f, 2.0f, 0),
         {1.2f, 2.4f, 0},
         IdentityQuat(),
         true,
         IdentityQuat(),
         false},
        {"bar reaches capsule",
         CapsuleShape(0.5f, 2.0f, 0),
         {2.4f, 0, 0},
         IdentityQuat(),
         false,
         IdentityQuat(),
         true},
        {"turned bar misses capsule",
         CapsuleShape(0.5f, 2.0f, 0),
         {2.4f, 0, 0},
         IdentityQuat(),
         false,
         AboutY(0.785398f),
         false},
        {"turned bar reaches box",
         BoxShape({0.5f, 0.5f, 0.5f}, 0),
         {1.0f, 0, -1.0f},
         IdentityQuat(),
         false,
         AboutY(0.785398f),
         true},
        {"bar misses box",
         BoxShape({0.5f, 0.5f, 0.5f}, 0),
         {1.0f, 0, -1.0f},
         IdentityQuat(),
         false,
         IdentityQuat(),
         false},
        {"bar reaches turned box",
         BoxShape({0.5f, 0.5f, 0.5f}, 0),
         {2.6f, 0, 0},
         AboutY(0.785398f),
         false,
         IdentityQuat(),
         true},
        {"bar misses box",
         BoxShape({0.5f, 0.5f, 0.5f}, 0),
         {2.6f, 0, 0},
         IdentityQuat(),
         false,
         IdentityQuat(),
         false},
    };
    // The bar ends at x = 2. An unturned box at 2.6 starts at 2.1 and is missed, while turned by
    // 45 degrees its corner reaches 2.6 - 0.707 = 1.893 and is met. Turning the bar instead swings
    // its tip to about (1.414, 0, -1.414), onto the box at (1, 0, -1) and away from the capsule at
    // 2.4.
    for (const Case& c : cases) {
        Actor* a = Kinematic(c.shape, c.at, c.what, c.rot);
        ASSERT_NE(a, nullptr) << c.what;
        Shape* found[8];
        uint32_t n = c.sphere ? scene_->OverlapSphereShapes(Sphere{{0, 0, 0}, 1.0f}, kAllGroups, 8, found)
                              : scene_->OverlapOBBShapes(Box{{0, 0, 0}, {2.0f, 0.1f, 0.1f}, c.queryRot},
                                                         kAllGroups, 8, found);
        EXPECT_EQ(n, c.expect ? 1u : 0u) << c.what;
        scene_->ReleaseActor(*a);
    }
}

// Sees the actor's position after every sub-step.
class PositionProbe : public SubStepListener {
public:
    explicit PositionProbe(Actor& a) : actor(a) {}
    void OnSubStep(Scene&, float) override { xs.push_back(actor.GlobalPosition().x); }
    // The comparison yields 0 or 1, so only the watched actor's release is counted. Only addresses
    // are compared; the released actor is not read.
    void OnActorReleased(Actor& a) override { released += &a == &actor; }
    Actor& actor;
    std::vector<float> xs;
    int released = 0;
};

TEST_F(PhysicsLayer, AKinematicMoveTakesEffectAtTheNextSimulatedStep) {
    Actor* a = Kinematic(BoxShape({0.5f, 0.5f, 0.5f}, 5), Vec3{0.0f, 0.0f, 0.0f}, "mover");
    Shape* found[8];
    a->MoveGlobalPosition(Vec3{3.0f, 0.0f, 0.0f});
    // Both moves are queued before any simulation, so position and queries must still show the old
    // place.
    a->MoveGlobalPosition(Vec3{4.0f, 0.0f, 0.0f});  // replaces the first target
    EXPECT_EQ(a->GlobalPosition().x, 0.0f);
    EXPECT_EQ(scene_->OverlapSphereShapes(Sphere{{0, 0, 0}, 0.1f}, kAllGroups, 8, found), 1u);
    EXPECT_EQ(scene_->OverlapSphereShapes(Sphere{{4, 0, 0}, 0.1f}, kAllGroups, 8, found), 0u);
    // Less than a sub-step of time: the target stays pending.
    scene_->Simulate(1.0f / 240.0f);
    EXPECT_EQ(a->GlobalPosition().x, 0.0f);
    PositionProbe probe(*a);
    scene_->AddSubStepListener(&probe);
    // The two quarter-frame calls add up to 1/120 s. As this call runs a single sub-step, that one
    // carries the body the whole way to 4. The next frame adds two sub-steps at rest, giving three
    // equal entries.
    scene_->Simulate(1.0f / 240.0f);  // completes one sub-step
    scene_->Simulate(kStep);
    EXPECT_FLOAT_EQ(a->GlobalPosition().x, 4.0f);
    EXPECT_EQ(probe.xs, (std::vector<float>{4.0f, 4.0f, 4.0f}));
    EXPECT_EQ(scene_->OverlapSphereShapes(Sphere{{4, 0, 0}, 0.1f}, kAllGroups, 8, found), 1u);
    CollectingReport report(kAllGroups);
    EXPECT_EQ(scene_->RaycastAllShapes(Ray{{4, 5, 0}, {0, -1, 0}}, report), 1u);
    // Over a frame of two sub-steps the body goes half way in the first.
    probe.xs.clear();
    a->MoveGlobalPosition(Vec3{6.0f, 0.0f, 0.0f});
    scene_->Simulate(kStep);
    ASSERT_EQ(probe.xs.size(), 2u);
    // From 4 to 6 over two sub-steps, the first ends at 5.
    EXPECT_NEAR(probe.xs[0], 5.0f, 1e-5f);
    EXPECT_FLOAT_EQ(probe.xs[1], 6.0f);
    // A teleport is seen at once and drops a pending move of the position.
    a->MoveGlobalPosition(Vec3{9.0f, 0.0f, 0.0f});
    a->SetGlobalPosition(Vec3{-2.0f, 0.0f, 0.0f});
    EXPECT_EQ(scene_->OverlapSphereShapes(Sphere{{-2, 0, 0}, 0.1f}, kAllGroups, 8, found), 1u);
    // A frame must pass here, since a pending move to 9 that had survived the teleport would show
    // only in a simulated step.
    scene_->Simulate(kStep);
    EXPECT_FLOAT_EQ(a->GlobalPosition().x, -2.0f);
    // Orientation moves are deferred the same way.
    a->MoveGlobalOrientationQuat(AboutY(1.0f));
    EXPECT_FLOAT_EQ(a->GlobalOrientationQuat().w, 1.0f);
    scene_->Simulate(kStep);
    EXPECT_NEAR(a->GlobalOrientationQuat().y, std::sin(0.5f), 1e-5f);
    // The probe must still be registered at this point to see the release.
    scene_->ReleaseActor(*a);
    EXPECT_EQ(probe.released, 1);
    // The probe is a local and dies before TearDown, so the scene must let go of its pointer
    // first.
    scene_->RemoveSubStepListener(&probe);
}

TEST_F(PhysicsLayer, NonFiniteValuesAndBadGroupsNeverReachTheWorld) {
    Actor* a = Kinematic(SphereShape(0.5f, 5), Vec3{1.0f, 2.0f, 3.0f});
    ASSERT_NE(a, nullptr);
    const float nan = NAN, inf = INFINITY;
    a->SetGlobalPosition(Vec3{nan, 0.0f, 0.0f});
    a->MoveGlobalPosition(Vec3{0.0f, inf, 0.0f});
    a->SetGlobalOrientationQuat(Quat{nan, 0.0f, 0.0f, 1.0f});
    // All four parts are finite, but a zero quaternion has no length to normalise and describes no
    // rotation.
    a->MoveGlobalOrientationQuat(Quat{0.0f, 0.0f, 0.0f, 0.0f});
    scene_->Simulate(nan);
    // Runs a valid frame after the bad one. It would carry out any bad move that had been queued,
    // and would show whether the NaN had spoilt the stored time.
    scene_->Simulate(kStep);
    Vec3 p = a->GlobalPosition();
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 2.0f);
    EXPECT_EQ(p.z, 3.0f);
    EXPECT_EQ(a->GlobalOrientationQuat().w, 1.0f);
    a->GetShape().SetGroup(32);
    EXPECT_EQ(a->GetShape().Group(), 5u);
    scene_->SetGroupCollisionFlag(40, 1, false);
    // Wrapping this number to five bits would give 31, so the check on pair (1, 31) below shows
    // that bad groups are refused and not wrapped.
    scene_->SetGroupCollisionFlag(1, 0xFFFFFFFFu, false);
    EXPECT_FALSE(scene_->GetGroupCollisionFlag(40, 1));
    EXPECT_TRUE(scene_->GetGroupCollisionFlag(1, 31));

    EXPECT_EQ(Kinematic(SphereShape(0.5f, 32), Vec3{0, 0, 0}), nullptr);
    EXPECT_EQ(Kinematic(SphereShape(nan, 1), Vec3{0, 0, 0}), nullptr);
    EXPECT_EQ(Kinematic(CapsuleShape(0.5f, -1.0f, 1), Vec3{0, 0, 0}), nullptr);
    EXPECT_EQ(Kinematic(BoxShape({1, inf, 1}, 1), Vec3{0, 0, 0}), nullptr);
    EXPECT_EQ(Kinematic(SphereShape(0.5f, 1), Vec3{0, nan, 0}), nullptr);
    // Only the first actor may count; a refused description must leave nothing behind in the
    // scene.
    EXPECT_EQ(scene_->ActorCount(), 1u);

    Shape* found[8];
    CollectingReport report(kAllGroups);
    EXPECT_EQ(scene_->RaycastAllShapes(Ray{{nan, 0, 0}, {1, 0, 0}}, report), 0u);
    EXPECT_EQ(scene_->RaycastAllShapes(Ray{{1, 2, 0}, {0, 0, 0}}, report), 0u);
    EXPECT_EQ(scene_->OverlapSphereShapes(Sphere{{1, 2, 3}, nan}, kAllGroups, 8, found), 0u);
    EXPECT_EQ(scene_->OverlapAABBShapes(Bounds{{0, 0, 0}, {inf, 1, 1}}, kAllGroups, 8, found), 0u);
    EXPECT_EQ(scene_->OverlapOBBShapes(Box{{1, 2, 3}, {1, 1, 1}, {0, 0, 0, 0}}, kAllGroups, 8, found), 0u);
    for (int32_t code : stream_.codes) {
        EXPECT_EQ(code, kCodeInvalidParameter);
    }
    // A total of reports, not of calls: nineteen calls above carry bad arguments, so not each
    // refusal adds exactly one report. Update the number when adding a case.
    EXPECT_EQ(stream_.codes.size(), 17u);
}

TEST_F(PhysicsLayer, ReleasingTheSceneFreesWhatIsLeftAndForeignActorsAreRefused) {
    SceneDesc desc{Vec3{0.0f, -9.8f, 0.0f}, 1.0f / 60.0f, 8, TimeStepMethod::kFixed,
                   SimulationType::kSoftware};
    Scene* other = sdk_->CreateScene(desc);
    ASSERT_NE(other, nullptr);
    Actor* stranger = other->CreateActor(MakeActorDesc(SphereShape(1, 0), KinematicBody(), IdentityPose()));
    Kinematic(SphereShape(1, 0), Vec3{0, 0, 0});
    // The actor belongs to the other scene, so this one must refuse it and leave the other's count
    // at 1.
    scene_->ReleaseActor(*stranger);
    EXPECT_EQ(other->ActorCount(), 1u);
    EXPECT_EQ(stream_.codes.back(), kCodeInvalidOperation);
    sdk_->ReleaseScene(*scene_);
    // The scene is gone after the release, so the fixture's pointer is cleared to keep it from
    // being used again.
    scene_ = nullptr;
    EXPECT_EQ(stream_.codes.back(), kCodeDebugWarning);
    // The scene left is the second one; it stays alive until TearDown deletes the SDK.
    EXPECT_EQ(sdk_->SceneCount(), 1u);
    desc.simType = SimulationType::kHardware;
    EXPECT_EQ(sdk_->CreateScene(desc), nullptr);
    EXPECT_EQ(sdk_->HardwareVersion(), kNoHardware);
}

}  // namespace
