// A falling cloth sheet is drawn where the simulation put its vertices, in the scene and in a
// motion-blur history slot, not where the mesh was made.
#include <gtest/gtest.h>

#include <cstdio>

#include "SceneHarness.h"
#include "engine/physics/Physics.h"
#include "platform/physics/Scene.h"

namespace {

const float kRed[4] = {1, 0, 0, 1};

TEST(ClothDrawTest, TheSheetIsDrawnWhereItsSimulatedVerticesAre) {
    START_STAGE(stage, 1, 0, 0);
    App* app = stage.app();
    app->config->MotionBlur = 1;
    app->physics = new Physics;
    ASSERT_TRUE(app->physics->Init());
    ASSERT_TRUE(app->physics->CreateScene());
    std::unique_ptr<C3DModel> sheet(harness::Box({0, 1, 0}, {0.5f, 0, 0.5f}, "cloth", kRed, true));
    snprintf(sheet->meshes[0].name, sizeof sheet->meshes[0].name, "[cloth]sheet");
    sheet->materials[0].emissive = 1;
    sheet->motionBlur = 1;
    sheet->CreateCloth();
    C3DMesh& mesh = sheet->meshes[0];
    ASSERT_TRUE(mesh.isCloth && mesh.cloth && mesh.cloth->cloth);
    ASSERT_NE(mesh.cloth->drawVB[4], nullptr);

    // Free fall for a third of a second: the sheet drops about half a unit.
    for (int frame = 0; frame < 20; ++frame) {
        app->physics->scene->Simulate(1.0f / 60.0f);
        mesh.UpdateVertices(1);
    }
    float y = mesh.cloth->vertices[0].position[1];
    ASSERT_LT(y, 0.6f);
    const gpu::Vector3 now = {0, y, 0}, made = {0, 1, 0};
    for (int slot : {-1, 0}) {
        stage.SetUpFrame({0, 0.5f, -4}, {0, 0.5f, 0}, {});
        stage.BeginScene(stage.g()->subSurfaces[0]);
        sheet->Draw(gpu::Matrix::Identity(), slot, 1.0f);
        std::vector<uint32_t> px = stage.Read(stage.g()->subSurfaces[0]);
        EXPECT_GT(harness::Red(stage.At(px, now)), 100) << "slot " << slot;
        EXPECT_LT(harness::Red(stage.At(px, made)), 20) << "slot " << slot;
    }
    sheet.reset();
}

}  // namespace
