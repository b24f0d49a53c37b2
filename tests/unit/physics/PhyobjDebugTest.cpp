// Debug-view styles by view and group, and the primitive parts of each shape kind.
#include <gtest/gtest.h>

#include "engine/physics/PhyobjDebug.h"

namespace {

TEST(PhyobjDebug, ViewsAndGroupsChooseColourAndStates) {
    struct Case {
        int32_t view, group;
        bool draw;
        float color[4];
        bool depth, wire;
    } cases[] = {
        {1, 1, true, {0, 1, 0, 1}, false, true},     {1, 2, true, {1, 0, 0, 1}, false, true},
        {1, 5, true, {0, 0, 1, 1}, true, true},      {1, 8, true, {0, 0, 1, 1}, true, true},
        {1, 10, false, {0, 0, 0, 0}, true, false},   {2, 10, true, {1, 0, 0, 0.5f}, true, false},
        {2, 11, true, {0, 0, 1, 0.5f}, true, false}, {2, 1, false, {0, 0, 0, 0}, true, false},
        {0, 1, false, {0, 0, 0, 0}, true, false},    {3, 5, false, {0, 0, 0, 0}, true, false},
    };
    for (const Case& c : cases) {
        PhyobjDebugStyle s = PhyobjDebugStyleFor(c.view, c.group);
        EXPECT_EQ(s.draw, c.draw) << c.view << "/" << c.group;
        if (!c.draw)
            continue;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(s.color[k], c.color[k]) << c.view << "/" << c.group;
        EXPECT_EQ(s.depthTest, c.depth) << c.view << "/" << c.group;
        EXPECT_EQ(s.wireframe, c.wire) << c.view << "/" << c.group;
    }
}

TEST(PhyobjDebug, ACapsuleIsACylinderAndTwoCapsAtItsEnds) {
    gpu::Matrix pose = gpu::Matrix::Translation(10, 0, 0);
    PhyobjDebugPart parts[kPhyobjDebugMaxParts];
    ASSERT_EQ(PhyobjDebugParts(phys::ShapeType::kCapsule, {0, 0, 0}, 0.5f, 2.0f, pose, parts), 3);
    EXPECT_EQ(parts[0].model, PhyobjDebugModel::kCylinder);
    gpu::Vector3 rim = gpu::TransformCoord({1, 1, 0}, parts[0].world);  // the unit cylinder's top rim
    EXPECT_FLOAT_EQ(rim.x, 10.5f);
    EXPECT_FLOAT_EQ(rim.y, 1.0f);
    gpu::Vector3 top = gpu::TransformCoord({0, 1, 0}, parts[1].world);  // the dome's apex
    EXPECT_EQ(parts[1].model, PhyobjDebugModel::kHalfSphere);
    EXPECT_FLOAT_EQ(top.y, 1.5f);
    gpu::Vector3 bottom = gpu::TransformCoord({0, 1, 0}, parts[2].world);  // mirrored below
    EXPECT_FLOAT_EQ(bottom.y, -1.5f);
    ASSERT_EQ(PhyobjDebugParts(phys::ShapeType::kBox, {1, 2, 3}, 0, 0, pose, parts), 1);
    gpu::Vector3 corner = gpu::TransformCoord({1, 1, 1}, parts[0].world);
    EXPECT_FLOAT_EQ(corner.x, 11.0f);
    EXPECT_FLOAT_EQ(corner.z, 3.0f);
    ASSERT_EQ(PhyobjDebugParts(phys::ShapeType::kSphere, {0, 0, 0}, 2, 0, pose, parts), 1);
    EXPECT_FLOAT_EQ(gpu::TransformCoord({0, 1, 0}, parts[0].world).y, 2.0f);
}

}  // namespace
