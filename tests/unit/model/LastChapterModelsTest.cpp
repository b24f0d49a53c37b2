// What the last story chapter's generated blocks carry in their names and textures, read back
// by the loader and the drawing's tag rules: each mesh prefix gives its drawing flag, each
// material tag reads as its drawing effect (the alpha digits where the rule looks for them),
// the floor texture brings its own mip levels and the grate its faint holes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "MeshFlags.h"
#include "StageModel.h"
#include "engine/model/C3DModel.h"
#include "engine/model/MeshTags.h"
#include "platform/gpu/DdsReader.h"
#include "platform/os/FileSystem.h"

// Two meshes may share a plain name (the statue near and far): each row names the first mesh
// of that name with the flags it is expected to carry.
TEST(LastChapterModels, MeshPrefixesGiveTheirDrawingFlags) {
    struct Row {
        const char* path;
        const char* mesh;
        MeshFlags flags;
    } rows[] = {
        {"Chapter\\6\\Map_Aa.m3d", "statue", {1, 0, 1, 0, 0}},
        {"Chapter\\6\\Map_Aa.m3d", "sign", {0, 1, 1, 0, 0}},
        {"Chapter\\6\\Map_Aa.m3d", "lamp", {0, 0, 1, 1, 0}},
        {"Chapter\\6\\Map_Aa.m3d", "plinth", {0, 0, 1, 0, 0}},
        {"Chapter\\6\\Map_Ab.m3d", "pane", {0, 0, 1, 0, 1}},
        {"Agent\\Garza\\Garza.m3d", "aura", {0, 0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.path) + " " + row.mesh);
        StageModel l;
        ASSERT_TRUE(l.Load(row.path)) << "missing or refused: build the packs target first";
        const C3DMesh* mesh = nullptr;
        for (int i = 0; i < l.model->numMeshes && !mesh; ++i) {
            if (std::strcmp(l.model->meshes[i].name, row.mesh) == 0)
                mesh = &l.model->meshes[i];
        }
        ASSERT_NE(mesh, nullptr);
        ExpectMeshFlags(*mesh, row.flags);
    }
    // The far statue follows the near one under the same name.
    StageModel start;
    ASSERT_TRUE(start.Load("Chapter\\6\\Map_Aa.m3d"));
    int near = -1, far = -1;
    for (int i = 0; i < start.model->numMeshes; ++i) {
        if (std::strcmp(start.model->meshes[i].name, "statue") == 0)
            (near < 0 ? near : far) = i;
    }
    ASSERT_GE(far, 0);
    EXPECT_EQ(start.model->meshes[far].lodClass, 2);
}

TEST(LastChapterModels, MaterialTagsReadAsTheirDrawingEffects) {
    struct Row {
        const char* path;
        const char* material;
        const char* tag;
        uint32_t alphaRef;
    } rows[] = {
        {"Chapter\\6\\Map_Aa.m3d", "[lambert]statue", "[lambert]", 0},
        {"Chapter\\6\\Map_Aa.m3d", "[nodrop]rug", "[nodrop]", 0},
        {"Chapter\\6\\Map_Ab.m3d", "[effect]addglow", "[effect]add", 0},
        {"Chapter\\6\\Map_Ab.m3d", "[effect]subdark", "[effect]sub", 0},
        {"Chapter\\6\\Map_Ab.m3d", "[effect]multiplytint", "[effect]multiply", 0},
        {"Chapter\\6\\Map_Ab.m3d", "[effect]highlightshine", "[effect]highlight", 0},
        {"Chapter\\6\\Map_Ac.m3d", "[alpha]0x80grate", "[alpha]", 0x80},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.material);
        StageModel l;
        ASSERT_TRUE(l.Load(row.path));
        const C3DMaterial* m = nullptr;
        for (int i = 0; i < l.model->numMaterials && !m; ++i) {
            if (std::strcmp(l.model->materials[i].name, row.material) == 0)
                m = &l.model->materials[i];
        }
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(HasMeshTag(m->name, row.tag));
        EXPECT_EQ(MeshTagAlphaRef(m->name), row.alphaRef);
        // A material that some subset draws with.
        bool used = false;
        for (int i = 0; i < l.model->numMeshes; ++i) {
            for (const MeshSubset* s : l.model->meshes[i].subsets) {
                used = used || &l.model->materials[s->material] == m;
            }
        }
        EXPECT_TRUE(used);
    }
}

TEST(LastChapterModels, TheFloorCarriesItsMipLevelsAndTheGrateItsHoles) {
    std::string floor, grate;
    ASSERT_TRUE(os::ReadWholeFile(StagePath("Chapter\\6\\floor.dds"), floor));
    ASSERT_TRUE(os::ReadWholeFile(StagePath("Chapter\\6\\grate.dds"), grate));
    gpu::DdsLayout layout;
    ASSERT_TRUE(gpu::ReadDdsLayout(reinterpret_cast<const uint8_t*>(floor.data()), floor.size(), layout));
    ASSERT_EQ(layout.levels, 7);  // 64 down to 1
    // Level 0 is the floor's sand (red above blue); each smaller level fades into the blue
    // haze, so the last is bluer than red.
    uint32_t top[64 * 64], last[1];
    gpu::DecodeDdsLevel(layout, 0, top, 64);
    gpu::DecodeDdsLevel(layout, 6, last, 1);
    auto red = [](uint32_t c) { return static_cast<int>(c >> 16 & 0xff); };
    auto blue = [](uint32_t c) { return static_cast<int>(c & 0xff); };
    EXPECT_GT(red(top[0]), blue(top[0]) + 40);
    EXPECT_GT(blue(last[0]), red(last[0]) + 40);

    gpu::DdsImage image;
    ASSERT_TRUE(gpu::ReadDds(reinterpret_cast<const uint8_t*>(grate.data()), grate.size(), image));
    ASSERT_EQ(image.width, 64);
    EXPECT_EQ(image.pixels[0] >> 24, 0xffu) << "a bar";
    EXPECT_EQ(image.pixels[8 * 64 + 8] >> 24, 0x40u) << "a hole, below the alpha test's 0x80";
}
