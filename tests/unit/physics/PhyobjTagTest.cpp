// Physics tags in mesh names, the group rules, shape sizes, the Jacobi diagonalisation and the
// box fit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/physics/Diagonalize3x3.h"
#include "engine/physics/PhyobjFit.h"
#include "engine/physics/PhyobjTag.h"
#include "platform/gpu/Quaternion.h"

namespace {

// Each row is parsed by ParsePhyobjTag, which fills the tag's fields from the text alone; the
// final group comes from ResolvePhyobjGroup, which also needs to know whose model it is. The field
// order depends on the kind: "[fixedEx]box/Spine/3/2.5" reads shape, name, group, density, while
// "[rigid]Hips/box/[base]/3" reads name, shape, base, group.
TEST(PhyobjTag, NamesGiveKindFieldsAndGroup) {
    struct Case {
        const char* mesh;
        // Changes the resolved group of a rigid tag: "[rigid]Hips/capsule" gives 1 for the heroine
        // and 7 for an enemy, and a written 10 stays 10 for her but becomes 11 for an enemy.
        bool enemy;
        PhyobjKind kind;
        const char* shape;
        const char* name;
        const char* base;
        // The resolved group, which may differ from the number written: a rigid tag with a base
        // and group 3 ends in 6. 4294967328 is 2^32 + 32, so even cut to 32 bits it is 32, still
        // out of range, and the enemy's 7 is taken.
        int32_t group;
        // 1 when the text gives no density or one that is not a number, as in "//5/nan".
        float density;
    } cases[] = {
        {"[fixed]AABB", false, kPhyobjFixed, "AABB", "", "", 5, 1.0f},
        {"[fixed]AABB//17", false, kPhyobjFixed, "AABB", "", "", 17, 1.0f},
        {"[fixedEx]box/Spine/3/2.5", false, kPhyobjFixedEx, "box", "Spine", "", 3, 2.5f},
        {"[event_05]AABB", false, kPhyobjEvent, "AABB", "05", "", 9, 1.0f},
        {"[event_12]sphere/4/", false, kPhyobjEvent, "sphere", "12", "", 4, 1.0f},
        {"[wind_0_m3_10]AABB", false, kPhyobjWind, "AABB", "0 -3 10", "", 12, 1.0f},
        {"[rigid]Hips/capsule", false, kPhyobjRigid, "capsule", "Hips", "", 1, 1.0f},
        {"[rigid]Hips/capsule", true, kPhyobjRigid, "capsule", "Hips", "", 7, 1.0f},
        {"[rigid]!!Spine/box//10", false, kPhyobjRigid, "box", "Spine", "", 10, 1.0f},
        {"[rigid]Spine/box//10", true, kPhyobjRigid, "box", "Spine", "", 11, 1.0f},
        {"[rigid]Hips/box/[base]/3", false, kPhyobjRigid, "box", "Hips", "[base]", 6, 1.0f},
        {"[rigidEx]Arm/sphere", true, kPhyobjRigidEx, "sphere", "Arm", "", 2, 1.0f},
        {"[rigidFlow]Hair/sphere//", true, kPhyobjRigidFlow, "sphere", "Hair", "", 7, 1.0f},
        {"[rigid]Hips/capsule/[cloth]", false, kPhyobjRigid, "capsule", "Hips", "[cloth]", 1, 1.0f},
        {"[cloth]skirt", false, kPhyobjCloth, "", "", "", -1, 1.0f},
        {"[clothEx]cape", false, kPhyobjClothEx, "", "", "", -1, 1.0f},
        // Groups outside 0..31 are refused and the kind's own group is taken.
        {"[fixed]AABB//99", false, kPhyobjFixed, "AABB", "", "", 5, 1.0f},
        {"[fixed]AABB//-1", false, kPhyobjFixed, "AABB", "", "", 5, 1.0f},
        {"[rigid]Hips/box//4294967328", true, kPhyobjRigid, "box", "Hips", "", 7, 1.0f},
        {"[fixed]AABB//5/nan", false, kPhyobjFixed, "AABB", "", "", 5, 1.0f},
        // Fields counted from the tag, and the tag found anywhere in the name.
        {"wall[fixed]box", false, kPhyobjFixed, "box", "", "", 5, 1.0f},
        // Short event and wind names stay inside the text.
        {"[event_", false, kPhyobjEvent, "", "", "", 9, 1.0f},
        {"[event_7", false, kPhyobjEvent, "", "7", "", 9, 1.0f},
        {"[wind_1_2", false, kPhyobjWind, "", "1 2", "", 12, 1.0f},
    };
    for (const Case& c : cases) {
        PhyobjTag tag;
        // A failed parse ends the whole test here, since the fields compared below would mean
        // nothing.
        ASSERT_TRUE(ParsePhyobjTag(c.mesh, tag)) << c.mesh;
        EXPECT_EQ(tag.kind, c.kind) << c.mesh;
        EXPECT_STREQ(tag.shape, c.shape) << c.mesh;
        EXPECT_STREQ(tag.name, c.name) << c.mesh;
        EXPECT_STREQ(tag.baseText, c.base) << c.mesh;
        // Cloth tags carry no group to resolve, so the -1 in their rows is not compared.
        if (c.kind != kPhyobjCloth && c.kind != kPhyobjClothEx) {
            EXPECT_EQ(ResolvePhyobjGroup(tag, c.enemy), c.group) << c.mesh;
        }
        EXPECT_EQ(tag.density, c.density) << c.mesh;
    }
    // A name without a tag makes the parser return false, but a refused group does not: the parse
    // still succeeds, and groupRefused tells the caller that the written number was dropped.
    PhyobjTag tag;
    EXPECT_FALSE(ParsePhyobjTag("body0", tag));
    EXPECT_EQ(FindPhyobjKind("<noshadow>floor"), kPhyobjNone);
    EXPECT_TRUE(ParsePhyobjTag("[fixed]AABB//99", tag));
    EXPECT_TRUE(tag.groupRefused);
}

// The inputs must be longer than the buffers for this to test anything: if kPhyobjFieldSize grew
// past 41, the 40-letter shape and base would fit whole and the length checks would fail.
TEST(PhyobjTag, LongFieldsAreCutToTheirBuffers) {
    std::string bone(60, 'b');
    std::string wind(60, '_');
    PhyobjTag tag;
    ASSERT_TRUE(ParsePhyobjTag(
        ("[rigid]" + bone + "/" + std::string(40, 's') + "/" + std::string(40, 't')).c_str(), tag));
    EXPECT_EQ(std::string(tag.name), bone.substr(0, kPhyobjFieldSize - 1));
    EXPECT_EQ(strlen(tag.shape), size_t(kPhyobjFieldSize - 1));
    EXPECT_EQ(strlen(tag.baseText), size_t(kPhyobjFieldSize - 1));
    // The same tag is used again, so the second parse must replace the long shape left by the
    // first. The underscores turn into spaces and the name is cut, yet "box" is still found, so
    // reading goes on after the bracket and not where the copy stopped.
    ASSERT_TRUE(ParsePhyobjTag(("[wind_" + wind + "]box").c_str(), tag));
    EXPECT_EQ(std::string(tag.name), std::string(kPhyobjFieldSize - 1, ' '));
    EXPECT_STREQ(tag.shape, "box");
}

// Height is only the straight part between a capsule's caps, its length less twice the radius.
// Extents {4, 1, 1} give radius 0.5 and height 4 - 1 = 3; {1, 2, 1} give radius 1 and 1 - 2 = -1,
// held at 0. A "capsule" runs along extent 0, an "AABBcapsule" along extent 1.
TEST(PhyobjTag, ShapeTextsAndSizes) {
    struct Case {
        const char* text;
        PhyobjShape shape;
        float extents[3];
        float radius, height;
    } cases[] = {
        {"sphere", PhyobjShape::kSphere, {2, 1, 1}, 1.0f, 0.0f},
        {"capsule", PhyobjShape::kCapsule, {4, 1, 1}, 0.5f, 3.0f},
        {"AABBcapsule", PhyobjShape::kAABBCapsule, {1, 3, 1}, 0.5f, 2.0f},
        // Wider than tall or thicker than long: height 0, never negative.
        {"AABBcapsule", PhyobjShape::kAABBCapsule, {3, 1, 1}, 1.5f, 0.0f},
        {"capsule", PhyobjShape::kCapsule, {1, 2, 1}, 1.0f, 0.0f},
        {"AABB", PhyobjShape::kAABB, {2, 4, 6}, 0.0f, 0.0f},
        {"box", PhyobjShape::kBox, {2, 4, 6}, 0.0f, 0.0f},
        {"", PhyobjShape::kNone, {1, 1, 1}, 0.0f, 0.0f},
        {"Box", PhyobjShape::kNone, {1, 1, 1}, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PhyobjShapeFromText(c.text), c.shape) << c.text;
        PhyobjShapeSize s = PhyobjSizeFor(c.shape, c.extents);
        EXPECT_FLOAT_EQ(s.radius, c.radius) << c.text;
        EXPECT_FLOAT_EQ(s.height, c.height) << c.text;
        // Half sizes are filled in for every shape, also for those described by a radius.
        EXPECT_FLOAT_EQ(s.halfSizes[2], c.extents[2] / 2) << c.text;
    }
    // The AABB shapes keep the model's own axes; a plain capsule is free to follow the mesh's long
    // axis.
    EXPECT_TRUE(PhyobjShapeUsesModelAxes(PhyobjShape::kAABB));
    EXPECT_TRUE(PhyobjShapeUsesModelAxes(PhyobjShape::kAABBCapsule));
    EXPECT_FALSE(PhyobjShapeUsesModelAxes(PhyobjShape::kCapsule));
}

// The second matrix has eigenvalues 3, 1 and 3. The vectors of a repeated value are not unique, so
// the test checks the defining equation and not particular vectors.
TEST(Diagonalize3x3, FindsEigenpairsOfSymmetricMatrices) {
    const float matrices[][3][3] = {
        {{2, 0, 0}, {0, 5, 0}, {0, 0, 1}},
        {{2, 1, 0}, {1, 2, 0}, {0, 0, 3}},
        {{4, 1, 2}, {1, 3, 0.5f}, {2, 0.5f, 6}},
    };
    for (const auto& a : matrices) {
        float values[3], v[3][3];
        Diagonalize3x3(a, values, v);
        for (int k = 0; k < 3; ++k) {
            // a * v_k = lambda_k * v_k, and v_k is unit length.
            float len = 0;
            for (int r = 0; r < 3; ++r) {
                // Eigenvectors are the columns of v, so component r of vector k is v[r][k].
                float av = a[r][0] * v[0][k] + a[r][1] * v[1][k] + a[r][2] * v[2][k];
                EXPECT_NEAR(av, values[k] * v[r][k], 1e-4f);
                len += v[r][k] * v[r][k];
            }
            // Without this a zero vector would pass, as it satisfies the equation for any
            // eigenvalue.
            EXPECT_NEAR(len, 1.0f, 1e-5f);
        }
    }
    float values[3], v[3][3];
    Diagonalize3x3(matrices[0], values, v);
    // The 5 stays at index 1 between 2 and 1, so the values are not sorted by size.
    EXPECT_EQ(values[1], 5.0f);  // already diagonal: untouched
    EXPECT_EQ(v[1][1], 1.0f);
}

// Returns 24 packed floats, x, y, z for each corner, which is why the fits below pass a stride of
// 3 * sizeof(float) and a count of 8. The sizes are full lengths, halved here.
std::vector<float> BoxCorners(float x, float y, float z, const gpu::Quaternion& q, const float at[3]) {
    std::vector<float> out;
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i pick the signs: i = 5 (binary 101) gives +x, -y, +z.
        gpu::Vector3 p{(i & 1) ? x / 2 : -x / 2, (i & 2) ? y / 2 : -y / 2, (i & 4) ? z / 2 : -z / 2};
        // The corner travels as a quaternion with w = 0. The order of the factors matters: with q
        // and its conjugate swapped the box would turn the opposite way.
        gpu::Quaternion r =
            gpu::Multiply(gpu::Multiply(gpu::Conjugate(q), gpu::Quaternion{p.x, p.y, p.z, 0}), q);
        out.insert(out.end(), {r.x + at[0], r.y + at[1], r.z + at[2]});
    }
    return out;
}

// The three sizes differ, so the expected order of extents, longest first, leaves no ties.
TEST(PhyobjFit, PrincipalAxesRecoverATurnedBox) {
    gpu::Quaternion q = gpu::Quaternion::RotationYawPitchRoll(0.5f, 0.3f, 0.2f);
    const float at[3] = {1, 2, 3};
    std::vector<float> corners = BoxCorners(4.0f, 1.0f, 0.5f, q, at);
    PhyobjBox box;
    ASSERT_TRUE(FitPhyobjBox(corners.data(), 3 * sizeof(float), 8, false, box));
    EXPECT_NEAR(box.extents[0], 4.0f, 1e-4f);
    EXPECT_NEAR(box.extents[1], 1.0f, 1e-4f);
    EXPECT_NEAR(box.extents[2], 0.5f, 1e-4f);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(box.center[k], at[k], 1e-4f);
    }
    // Axis 0 is the box's long axis (either way along it).
    gpu::Quaternion x = gpu::Multiply(gpu::Multiply(gpu::Conjugate(q), gpu::Quaternion{1, 0, 0, 0}), q);
    // Both vectors have unit length, so a dot product of 1 or -1 means they are parallel; the fit
    // may return either direction.
    EXPECT_NEAR(std::fabs(box.axes[0][0] * x.x + box.axes[0][1] * x.y + box.axes[0][2] * x.z), 1.0f, 1e-4f);
    // Axis 2 is the cross product of axes 0 and 1.
    gpu::Vector3 c = gpu::Cross({box.axes[0][0], box.axes[0][1], box.axes[0][2]},
                                {box.axes[1][0], box.axes[1][1], box.axes[1][2]});
    // This keeps the axes right-handed, a pure rotation without a mirror, which a quaternion could
    // not express.
    EXPECT_NEAR(c.x, box.axes[2][0], 1e-5f);
    EXPECT_NEAR(c.z, box.axes[2][2], 1e-5f);
}

TEST(PhyobjFit, CapsulesLieAlongTheLongAxisAndEmptyMeshesFitNothing) {
    const float origin[3] = {0, 0, 0};
    // "capsule" on a mesh 4 long (x) and 1 thick: its own axis (local y) turns onto x.
    std::vector<float> bar = BoxCorners(4.0f, 1.0f, 1.0f, gpu::Quaternion::Identity(), origin);
    PhyobjBox box;
    ASSERT_TRUE(FitPhyobjBox(bar.data(), 3 * sizeof(float), 8, false, box));
    // The fit puts the length 4 first, so the radius is 1 / 2 and the height 4 - 1 = 3.
    PhyobjShapeSize size = PhyobjSizeFor(PhyobjShape::kCapsule, box.extents);
    EXPECT_FLOAT_EQ(size.radius, 0.5f);
    EXPECT_FLOAT_EQ(size.height, 3.0f);
    // The true asks for the turn that brings the capsule's y onto axis 0; the post below passes
    // false because its y already runs along the mesh.
    gpu::Quaternion q = PhyobjOrientation(box, true);
    gpu::Quaternion y = gpu::Multiply(gpu::Multiply(gpu::Conjugate(q), gpu::Quaternion{0, 1, 0, 0}), q);
    EXPECT_NEAR(std::fabs(y.x), 1.0f, 1e-5f);
    // "AABBcapsule" on a mesh 1 wide and 3 tall: upright, radius 0.5, height 2.
    std::vector<float> post = BoxCorners(1.0f, 3.0f, 1.0f, gpu::Quaternion::Identity(), origin);
    // With true the extents stay in the model's x, y, z order, {1, 3, 1}, where a principal-axis
    // fit would put the 3 first.
    ASSERT_TRUE(FitPhyobjBox(post.data(), 3 * sizeof(float), 8, true, box));
    size = PhyobjSizeFor(PhyobjShape::kAABBCapsule, box.extents);
    EXPECT_FLOAT_EQ(size.radius, 0.5f);
    EXPECT_FLOAT_EQ(size.height, 2.0f);
    q = PhyobjOrientation(box, false);
    // A unit quaternion with w = 1 is the identity, so the upright post is not turned.
    EXPECT_FLOAT_EQ(q.w, 1.0f);
    // No vertices: no box, no division by zero.
    PhyobjBox untouched{{7, 7, 7}, {}, {7, 7, 7}};
    // The box is filled with sevens beforehand to show that a failed fit leaves the caller's
    // centre as it was.
    EXPECT_FALSE(FitPhyobjBox(post.data(), 3 * sizeof(float), 0, false, untouched));
    EXPECT_EQ(untouched.center[0], 7.0f);
}

}  // namespace
