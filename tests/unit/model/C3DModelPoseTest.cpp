// Animation tracks, key lookup, the skeleton pose, morphing, skinning and the motion-blur
// history, against hand-computed values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "AppFixture.h"
#include "ModelFixtures.h"
#include "engine/App.h"
#include "engine/Config.h"
#include "engine/model/C3DModel.h"
#include "engine/model/MeshBuffer.h"
#include "engine/model/ModelContext.h"

using namespace fixtures;

namespace {

const float kHalf = std::sqrt(0.5f);
const float kTolerance = 1e-5f;

RotationKey AboutZ(int32_t frame, float degrees) {
    float a = degrees * 3.14159265f / 180 / 2;
    return {frame, 0, 0, std::sin(a), std::cos(a)};
}

// Hips at the origin with Spine above it at (0, 1, 0); one mesh of three vertices; anime sets
// "Bend" (Spine turns +90 degrees about z), "Lean" (Hips turns +90 degrees about z) and
// "Walk" (Hips moves by (2, 0, 0) and turns +90 degrees).
M3dFile Skeleton() {
    M3dFile f = TwoBoneModel();
    f.meshes[0].vertices = {Vertex(1, 0, 0, 0, 1), Vertex(0, 2, 0, 1, 1), Vertex(1, 1, 0, 0, 0.5f, 1, 0.5f)};
    f.animeSets.clear();
    auto set = [&](const char* name, BoneTrack hips, BoneTrack spine) {
        M3dAnimeSet s;
        s.name = MakeM3dName(name);
        s.boneTracks = {hips, spine};
        s.morphTracks = {MorphTrack{}};
        f.animeSets.push_back(s);
    };
    BoneTrack none;
    BoneTrack turn;
    turn.rotationKeys = {AboutZ(0, 90)};
    BoneTrack walk = turn;
    walk.positionKeys = {{0, 2, 0, 0}};
    set("Bend", none, turn);
    set("Lean", turn, none);
    set("Walk", walk, none);
    return f;
}

C3DModel* LoadModel(const M3dFile& f, int motionBlur = 0) {
    std::string image = Image(f);
    C3DModel* m = new C3DModel;
    m->motionBlur = motionBlur;
    m->LoadImage("Test\\m.m3d", reinterpret_cast<const uint8_t*>(image.data()), image.size());
    return m;
}

const DrawVertex* Drawn(const C3DMesh& mesh) {
    return static_cast<const DrawVertex*>(mesh.drawVB->Lock());
}

void ExpectVec(const float* v, float x, float y, float z, const char* what) {
    EXPECT_NEAR(v[0], x, kTolerance) << what;
    EXPECT_NEAR(v[1], y, kTolerance) << what;
    EXPECT_NEAR(v[2], z, kTolerance) << what;
}

}  // namespace

TEST(ModelPose, KeyLookupClampsInterpolatesAndSkipsRepeatedFrames) {
    M3dFile f = Skeleton();
    M3dAnimeSet keys;
    keys.name = MakeM3dName("Keys");
    BoneTrack track;
    track.positionKeys = {{0, 0, 0, 0}, {10, 10, 0, 0}, {10, 100, 0, 0}, {20, 200, 0, 0}};
    keys.boneTracks = {track, track};
    keys.morphTracks = {MorphTrack{{{0, 0, 0.f}, {10, 0, 1.f}, {10, 0, 2.f}, {20, 0, 4.f}}}};
    f.animeSets.insert(f.animeSets.begin(), keys);
    C3DModel* m = LoadModel(f);
    ASSERT_EQ(m->loaded, 1);
    struct Case {
        float time, x;
    } cases[] = {{-5, 0}, {0, 0}, {5, 5}, {10, 100}, {15, 150}, {20, 200}, {25, 200}};
    for (const Case& c : cases) {
        m->SetAnime(0, "Keys", c.time, 1);
        m->UpdatePose();
        EXPECT_NEAR(m->bones[0].position[0], c.x, 1e-4f) << "time " << c.time;
    }
    delete m;
}

TEST(ModelPose, ModelsOfOneFileShareTheirAnimeSetsAndOnlyEqualOnes) {
    M3dFile f = Skeleton();
    C3DModel* first = LoadModel(f);
    C3DModel* second = LoadModel(f);
    ASSERT_TRUE(first->animeSets && second->animeSets);
    EXPECT_EQ(first->animeSets, second->animeSets);
    // The same name with one key changed is another file: its own sets, its own pose.
    M3dFile changed = Skeleton();
    changed.animeSets[2].boneTracks[0].positionKeys[0].x = 3;
    C3DModel* other = LoadModel(changed);
    EXPECT_NE(first->animeSets, other->animeSets);
    // The sets outlive the model that loaded them while another holds them.
    delete first;
    for (C3DModel* m : {second, other}) {
        m->SetAnime(0, "Walk", 0, 1);
        m->UpdatePose();
    }
    EXPECT_NEAR(second->bones[0].position[0], 2, kTolerance);
    EXPECT_NEAR(other->bones[0].position[0], 3, kTolerance);
    delete second;
    delete other;
}

TEST(ModelPose, TracksBlendByWeightAndSetIndexZeroSwitchesTracksOneToThreeOff) {
    C3DModel* m = LoadModel(Skeleton());
    ASSERT_EQ(m->loaded, 1);
    struct Case {
        const char* what;
        int track;
        const char* set;
        float weight;
        float x, y;  // Hips position (moves by 2 x weight, no rotation carried at the root)
    } cases[] = {
        {"nothing set: track 0 plays set 0 at weight 0", -1, nullptr, 0, 0, 0},
        {"walk at weight 1", 0, "Walk", 1, 2, 0},
        {"walk at weight 0.5 moves half", 0, "Walk", 0.5f, 1, 0},
        {"unknown name leaves the track", 0, "Nope", 1, 1, 0},
    };
    for (const Case& c : cases) {
        if (c.track >= 0) {
            EXPECT_TRUE(m->SetAnime(c.track, c.set, 0, c.weight));
        }
        m->UpdatePose();
        EXPECT_NEAR(m->bones[0].position[0], c.x, kTolerance) << c.what;
        EXPECT_NEAR(m->bones[0].position[1], c.y, kTolerance) << c.what;
    }
    // Track 1 pointing at set 0 is off, whatever its weight.
    m->SetAnime(0, "Walk", 0, 1);
    m->trackSet[1] = 0;
    m->trackWeight[1] = 1;
    m->UpdatePose();
    EXPECT_NEAR(m->bones[0].position[0], 2, kTolerance);
    // Track 1 on a set above 0 adds: weights are not normalised.
    m->SetAnime(1, "Walk", 0, 1);
    m->UpdatePose();
    EXPECT_NEAR(m->bones[0].position[0], 4, kTolerance);
    const gpu::Quaternion q = m->bones[0].rotation;  // two quarter turns about z
    EXPECT_NEAR(q.z, 1, kTolerance);
    EXPECT_NEAR(q.w, 0, kTolerance);
    delete m;
}

TEST(ModelPose, HalfWeightRotatesHalfWayAndOverWeightOverRotates) {
    C3DModel* m = LoadModel(Skeleton());
    struct Case {
        float weight;
        float degrees;
    } cases[] = {{1, 90}, {0.5f, 45}, {1.5f, 135}, {0, 0}};
    for (const Case& c : cases) {
        m->SetAnime(0, "Lean", 0, c.weight);
        m->UpdatePose();
        float a = c.degrees * 3.14159265f / 180 / 2;
        EXPECT_NEAR(m->bones[0].rotation.z, std::sin(a), kTolerance) << c.weight;
        EXPECT_NEAR(m->bones[0].rotation.w, std::cos(a), kTolerance) << c.weight;
    }
    delete m;
}

TEST(ModelPose, TwoBoneSkinningMatchesHandComputedVertices) {
    C3DModel* m = LoadModel(Skeleton());
    ASSERT_EQ(m->loaded, 1);
    C3DMesh& mesh = m->meshes[0];
    struct Case {
        const char* set;
        float weight;
        float v0[3], v1[3], v2[3];  // vertex 0 on Hips, 1 on Spine, 2 half and half
        float n2[3];                // normal of vertex 2, from (0, 1, 0)
    } cases[] = {
        // Spine turns about its pivot (0, 1, 0): (0, 2, 0) -> (-1, 1, 0); (1, 1, 0) -> (0, 2, 0).
        {"Bend", 1, {1, 0, 0}, {-1, 1, 0}, {0.5f, 1.5f, 0}, {-kHalf, kHalf, 0}},
        // Hips turns and carries Spine: everything turns about the origin.
        {"Lean", 1, {0, 1, 0}, {-2, 0, 0}, {-1, 1, 0}, {-1, 0, 0}},
        // Hips moves by (1, 0, 0) and turns 45 degrees.
        {"Walk",
         0.5f,
         {1 + kHalf, kHalf, 0},
         {1 - 2 * kHalf, 2 * kHalf, 0},
         {1, 2 * kHalf, 0},
         {-kHalf, kHalf, 0}},
    };
    for (const Case& c : cases) {
        m->SetAnime(0, c.set, 0, c.weight);
        m->UpdatePose();
        mesh.UpdateVertices(0);
        const DrawVertex* out = Drawn(mesh);
        ExpectVec(out[0].position, c.v0[0], c.v0[1], c.v0[2], c.set);
        ExpectVec(out[1].position, c.v1[0], c.v1[1], c.v1[2], c.set);
        ExpectVec(out[2].position, c.v2[0], c.v2[1], c.v2[2], c.set);
        ExpectVec(out[2].normal, c.n2[0], c.n2[1], c.n2[2], c.set);
        EXPECT_EQ(out[1].uv[0], 0.0f);
    }
    delete m;
}

TEST(ModelPose, OnlyTheFirstTwoInfluencesSkin) {
    M3dFile f = Skeleton();
    SkinVertex& v = f.meshes[0].vertices[0];
    v.blendWeight[2] = 0.5f;
    v.blendWeight[3] = 0.5f;
    v.boneIndex[2] = 1;
    v.boneIndex[3] = 1;
    C3DModel* m = LoadModel(f);
    m->SetAnime(0, "Bend", 0, 1);
    m->UpdatePose();
    m->meshes[0].UpdateVertices(0);
    ExpectVec(Drawn(m->meshes[0])[0].position, 1, 0, 0, "weights 2 and 3 ignored");
    delete m;
}

TEST(ModelPose, MorphTargetsAddTheirWeightedDeltas) {
    M3dFile f = Skeleton();
    M3dMesh target = f.meshes[0];
    target.name = MakeM3dName("mouthA");
    target.baseName = MakeM3dName("body");
    for (SkinVertex& v : target.vertices) v.position[2] += 2;  // delta (0, 0, 2)
    f.meshes.push_back(target);
    for (M3dAnimeSet& s : f.animeSets) s.morphTracks.push_back(MorphTrack{{{0, 0, 0.25f}}});
    C3DModel* m = LoadModel(f);
    ASSERT_EQ(m->loaded, 1);
    C3DMesh& body = m->meshes[0];
    m->SetAnime(0, "Bend", 0, 1);
    m->UpdatePose();
    EXPECT_FLOAT_EQ(m->meshes[1].morphWeight, 0.25f);  // from the morph track
    body.UpdateVertices(0);
    ExpectVec(Drawn(body)[0].position, 1, 0, 0.5f, "animated weight");
    m->SetMorphWeight("mouthA", 1);
    body.UpdateVertices(0);
    ExpectVec(Drawn(body)[0].position, 1, 0, 2, "weight set after the pose");
    m->SetMorphWeight("body", 1);  // not a morph target: unchanged
    EXPECT_FLOAT_EQ(body.morphWeight, 0);
    m->SetMorphWeight("mouthA", 0.5f);
    m->UpdatePose();  // overwrites the weight set before it
    EXPECT_FLOAT_EQ(m->meshes[1].morphWeight, 0.25f);
    // The morph target itself is never drawn.
    std::vector<uint8_t> before(32);
    memcpy(before.data(), m->meshes[1].drawVB->Lock(), 32);
    m->meshes[1].UpdateVertices(0);
    EXPECT_EQ(memcmp(before.data(), m->meshes[1].drawVB->Lock(), 32), 0);
    // An instance shares the meshes: its pose weighs the same targets.
    {
        C3DModel instance;
        instance.Instance(m);
        m->SetMorphWeight("mouthA", 0.5f);
        instance.SetAnime(0, "Bend", 0, 1);
        instance.UpdatePose();
        EXPECT_FLOAT_EQ(m->meshes[1].morphWeight, 0.25f);
    }
    delete m;
}

TEST(ModelPose, VisibilityAndOffsetsByNameChangeEveryMatchingMesh) {
    M3dFile f;
    f.meshes = {Mesh("weapon"), Mesh("weapon"), Mesh("body0")};
    C3DModel* m = LoadModel(f);
    m->SetMeshVisible("weapon", 0);
    m->MoveMesh("weapon", 1, 2, 3);
    m->MoveMesh("weapon", 1, 0, 0);
    m->MoveMesh("nothing", 9, 9, 9);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(m->meshes[i].visible, 0);
        ExpectVec(m->meshes[i].offset, 2, 2, 3, "weapon");
    }
    EXPECT_EQ(m->meshes[2].visible, 1);
    ExpectVec(m->meshes[2].offset, 0, 0, 0, "body0");
    delete m;
}

class MotionBlurTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        MakeConfig()->MotionBlur = 1;
        SetModelContext(app_->config, nullptr);
    }
};

TEST_F(MotionBlurTest, HistorySlotZeroIsCurrentAndShiftsMoveTheOlderCopies) {
    C3DModel* m = LoadModel(Skeleton(), 1);
    ASSERT_EQ(m->loaded, 1);
    C3DMesh& mesh = m->meshes[0];
    ASSERT_NE(mesh.historyVB[3], nullptr);
    auto slotX = [&](int slot) {
        return static_cast<const DrawVertex*>(mesh.historyVB[slot]->Lock())[1].position[0];
    };
    // Frame 1: Bend (vertex 1 at x = -1), new history step.
    m->SetAnime(0, "Bend", 0, 1);
    m->UpdatePose();
    mesh.offset[0] = 10;
    mesh.UpdateVertices(1);
    EXPECT_NEAR(slotX(0), -1, kTolerance);
    EXPECT_EQ(mesh.historyOffset[0][0], 10);
    // Frame 2: Lean (x = -2) without a new step: slot 0 follows, the rest stay.
    m->SetAnime(0, "Lean", 0, 1);
    m->UpdatePose();
    mesh.offset[0] = 20;
    mesh.UpdateVertices(0);
    EXPECT_NEAR(slotX(0), -2, kTolerance);
    EXPECT_NEAR(slotX(1), 0, kTolerance);
    EXPECT_EQ(mesh.historyOffset[0][0], 10);
    // Frame 3: Bend again with a new step: the old slot 0 moves to slot 1 with its offset.
    m->SetAnime(0, "Bend", 0, 1);
    m->UpdatePose();
    mesh.UpdateVertices(1);
    EXPECT_NEAR(slotX(0), -1, kTolerance);
    EXPECT_NEAR(slotX(1), -2, kTolerance);
    EXPECT_EQ(mesh.historyOffset[1][0], 10);
    EXPECT_EQ(mesh.historyOffset[0][0], 20);
    mesh.UpdateVertices(1);
    mesh.UpdateVertices(1);
    EXPECT_NEAR(slotX(3), -2, kTolerance);
    delete m;
}

TEST_F(MotionBlurTest, ClothHistoryCountsShiftAndCopiesFollow) {
    M3dFile f = Skeleton();
    C3DModel* m = LoadModel(f, 1);
    C3DMesh& mesh = m->meshes[0];
    mesh.isCloth = 1;
    mesh.cloth = new ClothData{};
    ClothData& c = *mesh.cloth;
    c.maxVertices = 4;
    c.maxIndices = 6;
    c.vertices = new DrawVertex[4]{};
    c.indices = new uint32_t[6]{};
    for (int i = 0; i < kClothDrawBuffers; ++i) {
        c.drawVB[i] = MeshBuffer::CreateVertices(4 * kDrawVertexSize, kDrawVertexFvf);
        c.drawIB[i] = MeshBuffer::CreateIndices(6, true);
    }
    auto vx = [&](int buffer) {
        return static_cast<const DrawVertex*>(c.drawVB[buffer]->Lock())[0].position[0];
    };
    for (int frame = 1; frame <= 3; ++frame) {
        c.numVertices = frame;
        c.numIndices = 3;
        c.vertices[0].position[0] = static_cast<float>(frame);
        mesh.UpdateVertices(1);
    }
    // Slot 0 takes the current count before the shift, so slot 1 repeats it.
    EXPECT_EQ(c.historyVertexCount[0], 3);
    EXPECT_EQ(c.historyVertexCount[1], 3);
    EXPECT_EQ(c.historyVertexCount[2], 2);
    EXPECT_EQ(c.historyVertexCount[3], 1);
    EXPECT_EQ(vx(0), 3.0f);
    EXPECT_EQ(vx(1), 3.0f);
    EXPECT_EQ(vx(2), 2.0f);
    EXPECT_EQ(vx(3), 1.0f);
    // A count the simulation wrote above the receive buffer is cut to it.
    c.numVertices = 1000;
    mesh.UpdateVertices(0);
    EXPECT_EQ(c.historyVertexCount[0], 4);
    delete m;
}
