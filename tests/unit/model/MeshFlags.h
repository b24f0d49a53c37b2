// The drawing flags a mesh's name prefixes give it, as a row of a test's table.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/model/C3DMesh.h"

struct MeshFlags {
    int32_t lodClass, billboard, visible, noShadow, drawAfter;
};

inline void ExpectMeshFlags(const C3DMesh& mesh, const MeshFlags& want) {
    EXPECT_EQ(mesh.lodClass, want.lodClass) << "lod class";
    EXPECT_EQ(mesh.billboard, want.billboard) << "billboard";
    EXPECT_EQ(mesh.visible, want.visible) << "visible";
    EXPECT_EQ(mesh.noShadow, want.noShadow) << "no shadow";
    EXPECT_EQ(mesh.drawAfter, want.drawAfter) << "drawn after";
}
