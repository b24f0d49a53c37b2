// Cloth in the physics layer on a real Bullet world: cooking and welding, hard pins that follow
// moving shapes, wind, group switches, release order and recovery from jumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/physics/Actor.h"
#include "platform/physics/Cloth.h"
#include "platform/physics/ClothMesh.h"
#include "platform/physics/OutputStream.h"
#include "platform/physics/PhysMath.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Sdk.h"
#include "platform/physics/Shape.h"

using namespace phys;

namespace {

// Error codes are kept and printed text is dropped, and an assertion violation is answered with
// kContinue so that the SDK carries on and the test's own checks decide the result.
class QuietStream : public OutputStream {
public:
    void reportError(int32_t code, const char*, const char*, int) override { codes.push_back(code); }
    AssertResponse reportAssertViolation(const char*, const char*, int) override {
        return AssertResponse::kContinue;
    }
    void print(const char*) override {}
    std::vector<int32_t> codes;
};

// A square sheet of n x n quads in the x-z plane at height y, side 'size'; the row at z = 0 is
// the top. Optionally each quad row's vertices are doubled along the seam x = 0 (same place,
// separate vertices), as a mesh with a texture seam has them.
struct Sheet {
    Sheet(int n, float size, float y) : n(n) {
        for (int j = 0; j <= n; ++j) {
            for (int i = 0; i <= n; ++i) {
                // Vertices go row by row, so row j, column i has index j * (n + 1) + i. With n = 6
                // and size 0.6, vertex 24 is row 3, column 3, at x = 0.6 * 3 / 6 - 0.3 = 0 and z =
                // -0.3.
                points.push_back(Vec3{size * i / n - size / 2, y, -size * j / n});
            }
        }
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                // The quad's corners are a and b in this row, c and d in the next, split along the
                // diagonal b-c. With n = 2 the first quad has a = 0, b = 1, c = 3, d = 4 and gives
                // the triangles 0, 1, 3 and 1, 4, 3.
                uint32_t a = uint32_t(j * (n + 1) + i), b = a + 1, c = a + uint32_t(n + 1), d = c + 1;
                tris.insert(tris.end(), {a, b, c, b, d, c});
            }
        }
    }
    // The description points into this sheet's vectors, so the sheet has to stay alive and
    // unresized until cooking is done. The final 0.001 is the distance within which vertices are
    // welded.
    ClothMeshDesc Desc() const {
        return ClothMeshDesc{uint32_t(points.size()),   points.data(), sizeof(Vec3),
                             uint32_t(tris.size() / 3), tris.data(),   0.001f};
    }
    int n;
    std::vector<Vec3> points;
    std::vector<uint32_t> tris;
};

struct Received {
    // The size is fixed here because MakeCloth hands out raw addresses of the first vertex, the
    // count and the dirty flags. Resizing the vector or moving the struct while the cloth is
    // simulated would leave those addresses stale.
    explicit Received(size_t n) : vertices(n) {}
    // Position and normal are interleaved, so both are described to the cloth with the same
    // 32-byte stride. The texture coordinates in between are not passed to it.
    struct V {
        float p[3];
        float n[3];
        float uv[2];
    };
    std::vector<V> vertices;
    int32_t count = 0;
    int32_t dirty = 0;
};

class ClothLayer : public ::testing::Test {
protected:
    void SetUp() override {
        SdkDesc sdkDesc{};
        sdk_ = CreateSdk(kSdkVersion, sdkDesc, &stream_);
        // A fatal failure in SetUp makes gtest skip the test body but still run TearDown, where
        // deleting a null SDK does nothing.
        ASSERT_NE(sdk_, nullptr);
        scene_ = NewScene();
        ASSERT_NE(scene_, nullptr);
    }
    // The SDK was given the address of stream_, so it is deleted here, before the fixture's
    // members are destroyed.
    void TearDown() override { delete sdk_; }
    Scene* NewScene() {
        SceneDesc desc{Vec3{0.0f, -9.8f, 0.0f}, 1.0f / 60.0f, 8, TimeStepMethod::kFixed,
                       SimulationType::kSoftware};
        Scene* s = sdk_->CreateScene(desc);
        if (s) {
            // This replaces the 1/60 step of the descriptor. At 1/120 a Simulate(1/60) call covers
            // two sub-steps, so pins and contacts are worked out twice per frame.
            s->SetTiming(1.0f / 120.0f, 16, TimeStepMethod::kFixed);
        }
        return s;
    }
    // Succeeds when the mesh both cooks and reads back, so a true result covers the round trip
    // through the byte stream. The bytes exist just for this call, while the tests go on using the
    // mesh.
    bool Cook(const ClothMeshDesc& d, ClothMesh& mesh) {
        std::vector<uint8_t> bytes;
        return CookCloth(d, bytes) && mesh.Init(bytes.data(), bytes.size());
    }
    Cloth* MakeCloth(Scene& scene, const ClothMesh& mesh, Received& r, uint32_t group,
                     void** handle = nullptr, Vec3 at = Vec3{0, 0, 0}, float thickness = 0.0001f,
                     bool selfCollision = false) {
        ClothDesc d = DefaultClothDesc();
        // The sheet's points are moved by this position, so with a non-zero 'at' they are no
        // longer world positions. PinTopRow relies on 'at' being zero.
        d.globalPose.position = at;
        d.mesh = &mesh;
        d.thickness = thickness;
        d.selfCollision = selfCollision;
        d.bendingStiffness = 0.1f;
        d.stretchingStiffness = 0.9f;
        d.friction = 1.0f;
        d.group = group;
        d.receive = ClothReceiveBuffers{
            r.vertices[0].p, r.vertices[0].n, sizeof(Received::V), uint32_t(r.vertices.size()),
            &r.count,        &r.dirty};
        // This is the address of the caller's pointer, not a value: the release test expects the
        // pointer stored there to be null once the cloth's scene is gone.
        d.handle = handle;
        return scene.CreateCloth(d);
    }
    // The holder is kinematic, so neither gravity nor the weight of the cloth moves it, and a
    // pinned vertex has an exactly known place to be.
    Actor* Holder(Scene& scene, Vec3 at, uint32_t group = 1) {
        return scene.CreateActor(
            MakeActorDesc(SphereShape(0.05f, group), KinematicBody(), Pose{IdentityQuat(), at}));
    }
    // Pins the top row (z = 0) of a sheet to the shape at their current offsets.
    void PinTopRow(Cloth& cloth, const Sheet& s, Shape& shape, int from, int to) {
        // Vertex i of the cloth is point i of the sheet, as row 0 comes first, and its world
        // position is turned into the shape's frame. With the shape at (0, 1, 0) unturned, corner
        // (-0.3, 1, 0) becomes (-0.3, 0, 0). This holds for a cloth made at the origin and not yet
        // simulated.
        Pose pose = shape.GlobalPose();
        for (int i = from; i <= to; ++i) {
            Vec3 p = s.points[size_t(i)];
            cloth.AttachVertexToShape(uint32_t(i), shape,
                                      InverseRotate(pose.orientation, Sub(p, pose.position)));
        }
    }

    // A sheet hung by its whole top row from a holder at (0, 1, 0); null when any step fails.
    Cloth* HangSheet(const Sheet& s, ClothMesh& mesh, Received& r, Actor*& holder) {
        if (!Cook(s.Desc(), mesh))
            return nullptr;
        holder = Holder(*scene_, Vec3{0, 1, 0});
        Cloth* cloth = holder ? MakeCloth(*scene_, mesh, r, 3) : nullptr;
        if (cloth)
            PinTopRow(*cloth, s, holder->GetShape(), 0, s.n);
        return cloth;
    }

    QuietStream stream_;
    Sdk* sdk_ = nullptr;
    Scene* scene_ = nullptr;
};

// Normals are checked along with positions because a collapsed triangle has a zero normal, and
// dividing that by its length gives NaN even where the positions are still finite.
bool AllFinite(const Received& r) {
    for (const Received::V& v : r.vertices) {
        for (float f : {v.p[0], v.p[1], v.p[2], v.n[0], v.n[1], v.n[2]}) {
            if (!std::isfinite(f)) {
                return false;
            }
        }
    }
    return true;
}

TEST_F(ClothLayer, CookingWeldsCloseVerticesAndRefusesBadMeshes) {
    Sheet s(2, 1.0f, 0.0f);
    // A seam: vertex 9 repeats vertex 4's place (within the welding distance) with its own index.
    s.points.push_back(Add(s.points[4], Vec3{0.0004f, 0, 0}));
    // Just the first use of vertex 4 is redirected, which turns triangle 1, 4, 3 into 1, 9, 3. The
    // other triangles keep 4, so the two vertices meet along a seam.
    for (uint32_t& t : s.tris) {
        if (t == 4) {
            t = 9;
            break;
        }
    }
    ClothMesh mesh;
    ASSERT_TRUE(Cook(s.Desc(), mesh));
    EXPECT_EQ(mesh.VertexCount(), 10u);
    EXPECT_EQ(mesh.NodeCount(), 9u);
    EXPECT_EQ(mesh.NodeOfVertex()[9], mesh.NodeOfVertex()[4]);
    EXPECT_EQ(mesh.Faces().size(), 8u * 3);
    // Each link takes two entries, and an edge shared by two triangles counts once. Without the
    // weld, edges 1-9 and 9-3 would stand beside 1-4 and 4-3 and there would be 18 links.
    EXPECT_EQ(mesh.Links().size(), 16u * 2);  // 12 edges of the grid and 4 diagonals

    std::vector<uint8_t> bytes;
    // Each refused case starts again from a valid description, so a single fault is responsible
    // for each refusal.
    ClothMeshDesc bad = s.Desc();
    bad.numTriangles = 0;
    EXPECT_FALSE(CookCloth(bad, bytes));
    std::vector<uint32_t> outOfRange = s.tris;
    // The mesh has vertices 0 to 9, so 10 is the first index out of range.
    outOfRange[5] = 10;
    bad = s.Desc();
    bad.triangles = outOfRange.data();
    EXPECT_FALSE(CookCloth(bad, bytes));
    bad = s.Desc();
    // Eight bytes cannot hold the three floats of a point, so neighbouring points would overlap.
    bad.pointStride = 8;
    EXPECT_FALSE(CookCloth(bad, bytes));

    // Damaged streams are refused whole.
    ASSERT_TRUE(CookCloth(s.Desc(), bytes));
    ClothMesh read;
    EXPECT_FALSE(read.Init(bytes.data(), bytes.size() - 1));
    std::vector<uint8_t> wrongIndex = bytes;
    // The length stays right and just the last four bytes change, so the size check alone cannot
    // catch this. All bits set reads as a number far beyond the nine nodes.
    std::memset(wrongIndex.data() + wrongIndex.size() - 4, 0xFF, 4);
    EXPECT_FALSE(read.Init(wrongIndex.data(), wrongIndex.size()));
    // A failed Init must not leave a partly read mesh behind.
    EXPECT_EQ(read.NodeCount(), 0u);
}

TEST_F(ClothLayer, PinnedVerticesFollowAMovingTurningShapeAfterEverySubStep) {
    Sheet s(6, 0.6f, 1.0f);
    ClothMesh mesh;
    ASSERT_TRUE(Cook(s.Desc(), mesh));
    Received r(s.points.size());
    Actor* a = Holder(*scene_, Vec3{0, 1, 0});
    Actor* b = Holder(*scene_, Vec3{0.3f, 1, 0});
    ASSERT_TRUE(a && b);
    Cloth* cloth = MakeCloth(*scene_, mesh, r, 3);
    ASSERT_NE(cloth, nullptr);
    PinTopRow(*cloth, s, a->GetShape(), 0, 3);
    PinTopRow(*cloth, s, b->GetShape(), 4, 6);
    // The expected offsets are worked out apart from PinTopRow. Both holders start unturned, so
    // plain subtraction gives the local point. Vertices 4 to 6 land at places 0 to 2 of localB,
    // hence the i - 4 below.
    std::vector<Vec3> localA, localB;
    for (int i = 0; i <= 6; ++i) {
        (i <= 3 ? localA : localB)
            .push_back(Sub(s.points[size_t(i)], i <= 3 ? Vec3{0, 1, 0} : Vec3{0.3f, 1, 0}));
    }
    for (int frame = 0; frame < 120; ++frame) {
        float t = frame / 60.0f;
        // The first holder swings up to half a radian each way about y while it travels, and the
        // second sinks at 0.2 per second, so the two halves of the top row are pulled apart
        // differently. The quaternion takes half the angle.
        float angle = 0.5f * std::sin(t * 3);
        a->MoveGlobalPosition(Vec3{std::sin(t) * 0.5f, 1.0f, t * 0.3f});
        a->MoveGlobalOrientationQuat(Quat{0, std::sin(angle / 2), 0, std::cos(angle / 2)});
        b->MoveGlobalPosition(Vec3{0.3f, 1.0f - 0.2f * t, 0});
        scene_->Simulate(1.0f / 60.0f);
        for (int i = 0; i <= 6; ++i) {
            Actor* owner = i <= 3 ? a : b;
            Vec3 local = i <= 3 ? localA[size_t(i)] : localB[size_t(i - 4)];
            // The pose is read after Simulate, so vertices are compared with where the shape
            // really arrived, not with the target it was given.
            Pose pose = owner->GetShape().GlobalPose();
            Vec3 want = Add(pose.position, Rotate(pose.orientation, local));
            Vec3 got{r.vertices[size_t(i)].p[0], r.vertices[size_t(i)].p[1], r.vertices[size_t(i)].p[2]};
            ASSERT_LT(Length(Sub(got, want)), 1e-3f) << "vertex " << i << " frame " << frame;
        }
    }
    ASSERT_TRUE(AllFinite(r));
    EXPECT_EQ(r.count, int32_t(s.points.size()));
    EXPECT_EQ(r.dirty, kClothDirtyPositions | kClothDirtyNormals);
    // The free bottom row hangs below the pins.
    float bottom = r.vertices.back().p[1];
    EXPECT_LT(bottom, 0.75f);
}

TEST_F(ClothLayer, WindPushesFreeVerticesAlongItsDirection) {
    Sheet s(4, 0.4f, 1.0f);
    ClothMesh mesh;
    ASSERT_TRUE(Cook(s.Desc(), mesh));
    // Both cloths share mesh, place and pins and differ in the wind alone, so subtracting their
    // positions leaves the wind's effect without gravity's.
    Received calm(s.points.size()), windy(s.points.size());
    Actor* a = Holder(*scene_, Vec3{0, 1, 0});
    Cloth* still = MakeCloth(*scene_, mesh, calm, 3);
    Cloth* blown = MakeCloth(*scene_, mesh, windy, 3);
    ASSERT_TRUE(still && blown);
    PinTopRow(*still, s, a->GetShape(), 0, 4);
    PinTopRow(*blown, s, a->GetShape(), 0, 4);
    blown->SetWindAcceleration(Vec3{0, 0, 8});  // across the hanging sheet
    for (int frame = 0; frame < 90; ++frame) {
        scene_->Simulate(1.0f / 60.0f);
    }
    EXPECT_GT(windy.vertices.back().p[2] - calm.vertices.back().p[2], 0.05f);
    blown->SetWindAcceleration(Vec3{NAN, 0, 0});  // refused
    // The refused vector had z = 0, so a z of still 8 shows that one bad component rejects the
    // whole vector and the earlier wind stays.
    EXPECT_EQ(blown->WindAcceleration().z, 8.0f);
}

TEST_F(ClothLayer, GroupsDecideWhetherTheClothRestsOnABox) {
    Sheet s(6, 0.6f, 0.5f);
    ClothMesh mesh;
    ASSERT_TRUE(Cook(s.Desc(), mesh));
    // Group 16 is switched off against all groups beforehand, while the cloth starts in group 3
    // and the box is in group 1. The later change of group is then the one thing that removes the
    // contact.
    for (uint32_t g = 0; g < kGroupCount; ++g) {
        scene_->SetGroupCollisionFlag(16, g, false);
    }
    ASSERT_NE(scene_->CreateActor(MakeActorDesc(BoxShape(Vec3{1, 0.1f, 1}, 1), KinematicBody(),
                                                Pose{IdentityQuat(), Vec3{0, 0, -0.3f}})),
              nullptr);
    Received r(s.points.size());
    Cloth* cloth = MakeCloth(*scene_, mesh, r, 3);
    ASSERT_NE(cloth, nullptr);
    for (int frame = 0; frame < 60; ++frame) {
        scene_->Simulate(1.0f / 60.0f);
    }
    // Vertex 20 is row 2, column 6, on the sheet's edge at x = 0.3, z = -0.2. The box has half
    // height 0.1 about y = 0, so resting means a height near 0.1.
    float rest = r.vertices[20].p[1];
    EXPECT_GT(rest, 0.0f);
    EXPECT_LT(rest, 0.3f);
    cloth->SetGroup(16);
    EXPECT_EQ(cloth->Group(), 16u);
    for (int frame = 0; frame < 90; ++frame) {
        scene_->Simulate(1.0f / 60.0f);
    }
    // Ninety frames are 1.5 seconds, in which a free fall covers about 11 units, so -1 is passed
    // with plenty to spare if the box no longer holds the cloth.
    EXPECT_LT(r.vertices[20].p[1], -1.0f);
    ASSERT_TRUE(AllFinite(r));
}

// A sheet dropped onto each kind of shape comes to rest on its top, just clear of it.
TEST_F(ClothLayer, ASheetRestsOnTopOfASphereABoxAndACapsule) {
    // The capsule lies along x, so the sheet hangs across its side. Far from the origin the
    // same contacts hold, where coordinates round more coarsely.
    const Quat lying{0, 0, 0.7071068f, 0.7071068f};
    // Near 300 neighbouring floats are about 0.00003 apart, against about 0.00000003 near 0.3.
    const Vec3 far{300, 20, -200};
    struct Row {
        const char* name;
        ShapeDesc shape;
        Quat orientation;
        // Height of the shape's highest point above its centre: the radius for the sphere, the
        // half height for the box, and the radius again for the capsule, which the quarter turn
        // about z lays on its side.
        float top;
        Vec3 at;
    } rows[] = {{"sphere", SphereShape(0.3f, 1), IdentityQuat(), 0.3f, Vec3{0, 0, 0}},
                {"box", BoxShape(Vec3{0.2f, 0.2f, 0.2f}, 1), IdentityQuat(), 0.2f, Vec3{0, 0, 0}},
                {"capsule", CapsuleShape(0.15f, 0.3f, 1), lying, 0.15f, Vec3{0, 0, 0}},
                {"far sphere", SphereShape(0.3f, 1), IdentityQuat(), 0.3f, far},
                {"far capsule", CapsuleShape(0.15f, 0.3f, 1), lying, 0.15f, far}};
    Sheet s(6, 0.6f, 0.8f);
    ClothMesh mesh;
    ASSERT_TRUE(Cook(s.Desc(), mesh));
    // Row 3, column 3 is vertex 24 at x = 0, z = -0.3, straight above the centre of the shape,
    // which is placed at that same offset.
    const size_t centre = 3 * 7 + 3;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each shape gets its own scene, so neither shapes nor cloths of earlier rows can touch
        // this one.
        Scene* scene = NewScene();
        ASSERT_NE(scene, nullptr);
        ASSERT_NE(scene->CreateActor(MakeActorDesc(row.shape, KinematicBody(),
                                                   Pose{row.orientation, Add(row.at, Vec3{0, 0, -0.3f})})),
                  nullptr);
        Received r(s.points.size());
        ASSERT_NE(MakeCloth(*scene, mesh, r, 3, nullptr, row.at), nullptr);
        for (int frame = 0; frame < 60; ++frame) {
            scene->Simulate(1.0f / 60.0f);
        }
        // Contacts are soft: under its weight the sheet sinks a little into what holds it.
        EXPECT_GT(r.vertices[centre].p[1], row.at.y + row.top - 0.03f);
        EXPECT_LT(r.vertices[centre].p[1], row.at.y + row.top + 0.05f);
        ASSERT_TRUE(AllFinite(r));
        // The cloth writes into r, which ends with this pass of the loop, so its scene is released
        // first.
        sdk_->ReleaseScene(*scene);
    }
}

TEST_F(ClothLayer, ReleasingAnActorDropsItsPinsAndReleasingTheSceneReleasesItsCloths) {
    Sheet s(3, 0.3f, 1.0f);
    ClothMesh mesh;
    ASSERT_TRUE(Cook(s.Desc(), mesh));
    Received r(s.points.size());
    Actor* a = Holder(*scene_, Vec3{0, 1, 0});
    void* handle = nullptr;
    Cloth* cloth = MakeCloth(*scene_, mesh, r, 3, &handle);
    ASSERT_NE(cloth, nullptr);
    // The test fills the handle itself. Left null, it would pass the check after the release
    // without anything having cleared it.
    handle = cloth;
    PinTopRow(*cloth, s, a->GetShape(), 0, 3);
    EXPECT_EQ(cloth->PinCount(), 4u);
    scene_->ReleaseActor(*a);
    // The pins are gone as soon as the actor is released, before another step could follow a shape
    // that no longer exists. The cloth itself stays, as the soft body count below shows.
    EXPECT_EQ(cloth->PinCount(), 0u);
    for (int frame = 0; frame < 30; ++frame) {
        scene_->Simulate(1.0f / 60.0f);
    }
    EXPECT_LT(r.vertices[0].p[1], 0.9f);  // falls once the holder is gone
    EXPECT_EQ(scene_->SoftBodyCount(), 1u);
    sdk_->ReleaseScene(*scene_);
    EXPECT_EQ(handle, nullptr);

    // A new scene's cloth moves too.
    scene_ = NewScene();
    ASSERT_NE(scene_, nullptr);
    // The new cloth uses the mesh that the released scene's cloth used, so releasing a cloth must
    // leave its mesh intact.
    Received second(s.points.size());
    Cloth* again = MakeCloth(*scene_, mesh, second, 3);
    ASSERT_NE(again, nullptr);
    scene_->Simulate(1.0f / 60.0f);
    scene_->Simulate(1.0f / 60.0f);
    EXPECT_LT(second.vertices[0].p[1], 1.0f);
    scene_->ReleaseCloth(*again);
    EXPECT_EQ(scene_->SoftBodyCount(), 0u);
    EXPECT_EQ(scene_->ClothCount(), 0u);
}

TEST_F(ClothLayer, FarJumpsAndRandomWindNeverTearOrBreakTheCloth) {
    Sheet s(6, 0.6f, 1.0f);
    ClothMesh mesh;
    Received r(s.points.size());
    Actor* a = nullptr;
    Cloth* cloth = HangSheet(s, mesh, r, a);
    ASSERT_NE(cloth, nullptr);
    // A fixed seed gives the same gusts on each run. The unsigned product wraps at 2^32, and the
    // upper 24 bits, which a float holds exactly, are scaled to the range from -1 up to but not
    // including 1: a shifted value of 2^23 gives 0.
    uint32_t seed = 12345;
    auto random = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1 << 24) * 2.0f - 1.0f;
    };
    Vec3 base{0, 1, 0};
    for (int frame = 0; frame < 600; ++frame) {
        if (frame == 300) {
            // The holder is set 100 units away at once, not moved there. The base changes in the
            // same frame, so the whole cloth has to be back near its holder after a single
            // Simulate.
            base = Vec3{100, 1, 0};
            a->SetGlobalPosition(base);
        }
        cloth->SetWindAcceleration(Vec3{random() * 20, random() * 5, random() * 20});
        scene_->Simulate(1.0f / 60.0f);
        ASSERT_TRUE(AllFinite(r)) << "frame " << frame;
        for (const Received::V& v : r.vertices) {
            // Unstretched, the farthest corner is about 0.67 from the holder (0.3 across, 0.6
            // down), so the limit of 2 allows some stretch but catches a vertex left behind.
            ASSERT_LT(Length(Sub(Vec3{v.p[0], v.p[1], v.p[2]}, base)), 2.0f) << "frame " << frame;
        }
    }
}

// One cloth of two square layers, the upper 0.3 above the lower and node above node. Dropped
// onto a box, the upper layer falls onto the lower: with self-collision it comes to rest on it,
// its nodes the cloth's thickness above the lower layer's; without, it falls through and both
// lie on the box, node on node.
TEST_F(ClothLayer, ALayerOfAClothThatCollidesWithItselfRestsOnItsOtherLayer) {
    const int n = 5;
    const float side = 0.5f, thickness = 0.05f;
    Sheet lower(n, side, 0.4f), upper(n, side, 0.7f);
    Sheet s = lower;
    // Each layer has 36 vertices, so vertex v of the lower layer has its partner at v + 36, and
    // the upper triangles are shifted by the same amount.
    const uint32_t offset = uint32_t(lower.points.size());
    s.points.insert(s.points.end(), upper.points.begin(), upper.points.end());
    for (uint32_t t : upper.tris) s.tris.push_back(t + offset);
    ClothMesh mesh;
    ASSERT_TRUE(Cook(s.Desc(), mesh));
    // One node per vertex proves that welding joined nothing, neither within a layer nor between
    // the two.
    ASSERT_EQ(mesh.NodeCount(), s.points.size());
    for (bool self : {false, true}) {
        SCOPED_TRACE(self ? "self-collision on" : "self-collision off");
        Scene* scene = NewScene();
        ASSERT_NE(scene, nullptr);
        ASSERT_NE(scene->CreateActor(MakeActorDesc(BoxShape(Vec3{1, 0.1f, 1}, 1), KinematicBody(),
                                                   Pose{IdentityQuat(), Vec3{0, -0.1f, -0.25f}})),
                  nullptr);
        Received r(s.points.size());
        ASSERT_NE(MakeCloth(*scene, mesh, r, 3, nullptr, Vec3{0, 0, 0}, thickness, self), nullptr);
        for (int frame = 0; frame < 90; ++frame) {
            scene->Simulate(1.0f / 60.0f);
        }
        ASSERT_TRUE(AllFinite(r));
        float nearest = 1e9f, rise = 1e9f;
        for (uint32_t v = 0; v < offset; ++v) {
            const float* p = r.vertices[v].p;
            const float* q = r.vertices[v + offset].p;
            nearest = std::min(nearest, std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]));
            // Distance alone would also be large if the upper layer had passed through and lay
            // below, so the height difference is kept with its sign.
            rise = std::min(rise, q[1] - p[1]);
        }
        EXPECT_LT(r.vertices[0].p[1], 0.1f);  // the lower layer lies on the box
        if (self) {
            // With a thickness of 0.05 the layers must stay more than 0.045 apart here, and
            // without self-collision some pair must come closer than 0.005.
            EXPECT_GT(nearest, 0.9f * thickness);
            EXPECT_GT(rise, 0.9f * thickness);
        } else {
            EXPECT_LT(nearest, 0.1f * thickness);
        }
        sdk_->ReleaseScene(*scene);
    }
}

}  // namespace
