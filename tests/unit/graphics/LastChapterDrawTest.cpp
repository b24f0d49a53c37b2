// The last story chapter's generated blocks drawn from the built pack with the demo shaders:
// the arena's grate shows the clear colour through its holes (the alpha test its material
// names cuts out what blending alone would leave as a faint film), and the floor seen from far
// off takes the blue haze of its file's own lower mip levels, where seen close it is sand.
#include "MountedPacks.h"
#include "SceneHarness.h"
#include "engine/model/C3DModel.h"
#include "model/StageModel.h"

namespace {

class LastChapterDraw : public ::testing::Test {
protected:
    // The block from the built pack's stage folder with only the named mesh left visible.
    void LoadWithOnly(const char* packPath, const char* mesh, StageModel& out) {
        ASSERT_TRUE(packs_.MountFile(std::string(QM_GAME_DIR) + "/QM_Pack.dat"))
            << "build the packs target first";
        ASSERT_TRUE(out.Load(packPath));
        bool found = false;
        for (int i = 0; i < out.model->numMeshes; ++i) {
            C3DMesh& m = out.model->meshes[i];
            m.visible = std::strcmp(m.name, mesh) == 0;
            found = found || m.visible;
        }
        ASSERT_TRUE(found) << mesh;
    }
    MountedPacks packs_;
};

TEST_F(LastChapterDraw, TheGratesHolesAreCutOutByItsAlphaTest) {
    START_STAGE(stage, 1, 0, 0);
    Graphics* g = stage.g();
    StageModel arena;
    ASSERT_NO_FATAL_FAILURE(LoadWithOnly("Chapter\\6\\Map_Ac.m3d", "fence", arena));
    stage.SetLight({1, -1, 0});
    // Its west face (x = -8.25): height along u (1.2 over 64 texels), z along v (19 over 64);
    // bars on texels 0-3 of every 16, holes between.
    stage.SetUpFrame({-10, 0.6f, 2}, {-8, 0.6f, 2}, {});
    stage.BeginScene(g->subSurfaces[0]);
    arena.model->Draw(gpu::Matrix::Identity(), -1, 1.0f);
    std::vector<uint32_t> px = stage.Read(g->subSurfaces[0]);
    const gpu::Vector3 bar = {-8.25f, 0.63f, 2.0f};   // u texel 33
    const gpu::Vector3 hole = {-8.25f, 0.19f, 2.0f};  // u texel 10, v texel 25
    uint32_t b = stage.At(px, bar), h = stage.At(px, hole);
    EXPECT_GT(harness::Blue(b), 60) << std::hex << b;
    EXPECT_EQ(h & 0xffffffu, 0u) << std::hex << h;
}

TEST_F(LastChapterDraw, TheFloorFadesIntoItsHazeWithDistance) {
    START_STAGE(stage, 1, 0, 0);
    Graphics* g = stage.g();
    StageModel start;
    ASSERT_NO_FATAL_FAILURE(LoadWithOnly("Chapter\\6\\Map_Aa.m3d", "floor", start));
    stage.SetLight({0, -1, 0});
    struct Row {
        const char* what;
        gpu::Vector3 eye;
        bool hazy;
    } rows[] = {{"close", {0, 3, -3}, false}, {"far", {0, 70, -70}, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        stage.SetUpFrame(row.eye, {0, 0, 0}, {});
        stage.BeginScene(g->subSurfaces[0]);
        // As the stage's effect drawing leaves the sampler for the next frame's blocks.
        gpu::SamplerStates& sampler = g->device->Sampler(0);
        sampler.minFilter = sampler.magFilter = sampler.mipFilter = gpu::TextureFilter::Linear;
        start.model->Draw(gpu::Matrix::Identity(), -1, 1.0f);
        sampler.mipFilter = gpu::TextureFilter::None;
        uint32_t c = stage.At(stage.Read(g->subSurfaces[0]), {0, 0, 0});
        if (row.hazy)
            EXPECT_GT(harness::Blue(c), harness::Red(c)) << std::hex << c;
        else
            EXPECT_GT(harness::Red(c), harness::Blue(c) + 20) << std::hex << c;
    }
}

}  // namespace
