// Enemies' cloth is simulated wherever the enemy stands: near the heroine, far ahead, behind the
// camera or off to the side, a cape moves as it does beside her, and as it does with no camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "AgentFixture.h"
#include "engine/graphics/Graphics.h"
#include "engine/model/C3DModel.h"
#include "engine/physics/Physics.h"
#include "platform/physics/Actor.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

namespace {

const int kFrames = 45;
// The frames a cape takes to settle on its body after it was carried there from where it was
// made: until then it swings in from wherever it came.
const int kSettled = 20;
// Where the heroine stands. A cloth is made where its model was loaded and carried whole to its
// body on the first frame: away from the world's origin every cape starts alike.
const float kHer[3] = {60, 0, 60};

class ClothSight : public AgentFixture {
protected:
    void SetUp() override {
        AgentFixture::SetUp();
        MountBuiltPack();
        MakeConfig();
        app_->physics = new Physics;
        ASSERT_TRUE(app_->physics->Init());
        // The heroine at the camera's target, seen from behind and above at 720 lines.
        Graphics* g = MakeGraphics();
        g->fov = 3.14159f / 8;
        g->aspect = 16.0f / 9.0f;
        const float eye[3] = {0, 2, -6}, target[3] = {0, 1, 0};
        for (int i = 0; i < 3; ++i) {
            stage_->cameraEye[i] = kHer[i] + eye[i];
            stage_->cameraTarget[i] = kHer[i] + target[i];
        }
    }
    void TearDown() override {
        stage_->ReleaseAgents();
        AgentFixture::TearDown();
    }

    // The cape's vertices, less the body's position, after every frame of a Golem that walks two
    // units along x from 'offset' beside the heroine over a floor; with the camera in place or
    // none at all.
    std::vector<float> CapeTrace(const float offset[3], bool camera) {
        float at[3];
        for (int k = 0; k < 3; ++k) at[k] = kHer[k] + offset[k];
        std::vector<float> trace;
        app_->graphics->fov = camera ? 3.14159f / 8 : 0.0f;
        EXPECT_TRUE(app_->physics->CreateScene());
        phys::Scene& scene = *app_->physics->scene;
        phys::Pose floor = phys::IdentityPose();
        floor.position = phys::Vec3{at[0], at[1] - 0.5f, at[2]};
        EXPECT_NE(scene.CreateActor(phys::MakeActorDesc(phys::BoxShape(phys::Vec3{6, 0.5f, 6}, 5),
                                                        phys::KinematicBody(), floor)),
                  nullptr);
        auto* golem = new EnemyAgent;
        golem->slot = 1;
        for (int k = 0; k < 3; ++k) golem->pos[k] = at[k];
        golem->pos[1] += 0.1f;
        stage_->agents[1] = golem;
        golem->Init("Golem", 0, 0);
        golem->destPos[0] = at[0] + 2;
        golem->destPos[1] = at[1];
        golem->destPos[2] = at[2];
        const ClothData* cape = Cape(*golem);
        EXPECT_NE(cape, nullptr);
        for (int frame = 0; cape && frame < kFrames; ++frame) {
            stage_->UpdateAgents();
            scene.Simulate(1.0f / 60.0f);
            for (int32_t v = 0; v < cape->numVertices; ++v) {
                for (int k = 0; k < 3; ++k) trace.push_back(cape->vertices[v].position[k] - golem->pos[k]);
            }
        }
        stage_->ReleaseAgents();
        return trace;
    }
    static const ClothData* Cape(const EnemyAgent& golem) {
        const C3DModel* m = golem.model;
        for (int32_t i = 0; m && i < m->numMeshes; ++i) {
            const C3DMesh& mesh = m->meshes[i];
            if (std::strcmp(mesh.name, "[cloth]cape") == 0 && mesh.isCloth && mesh.cloth && mesh.cloth->cloth)
                return mesh.cloth;
        }
        return nullptr;
    }
};

// How unevenly the vertices moved between two frames of a trace: the largest departure of a
// vertex's change from the mean change. 0 for a cape that stands still or moves as one piece.
float Swing(const std::vector<float>& trace, int from, int to) {
    const size_t vertices = trace.size() / kFrames / 3;
    std::vector<float> change(vertices * 3);
    float mean[3] = {0, 0, 0};
    for (size_t i = 0; i < change.size(); ++i) {
        change[i] = trace[size_t(to) * change.size() + i] - trace[size_t(from) * change.size() + i];
        mean[i % 3] += change[i] / float(vertices);
    }
    float most = 0;
    for (size_t v = 0; v < vertices; ++v) {
        const float* c = &change[3 * v];
        most = std::max(most, std::hypot(c[0] - mean[0], c[1] - mean[1], c[2] - mean[2]));
    }
    return most;
}

TEST_F(ClothSight, ACapeMovesTheSameAtAnyDistanceInOrOutOfView) {
    const float beside[3] = {1.5f, 0, 0};
    const std::vector<float> near = CapeTrace(beside, true);
    ASSERT_EQ(near.size() % kFrames, 0u);
    ASSERT_FALSE(near.empty());
    // It swings about the walking body: a cape that stood still, or was carried as one piece,
    // would not.
    EXPECT_GT(Swing(near, kSettled, kFrames - 1), 0.01f);

    struct Case {
        float at[3];
        const char* what;
    };
    const Case cases[] = {
        {{1.5f, 0, 0}, "beside her"},      {{0, 0, 28}, "just beyond where capes used to stop"},
        {{0, 0, 40}, "40 units ahead"},    {{0, 0, -14}, "behind the camera"},
        {{14, 0, 0}, "well off the side"}, {{40, 3, 40}, "far off the side and higher"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> seen = CapeTrace(c.at, true);
        const std::vector<float> unseen = CapeTrace(c.at, false);
        ASSERT_EQ(seen.size(), near.size());
        // The camera plays no part: the same steps give the same results, bit for bit.
        EXPECT_EQ(seen, unseen);
        // Once settled on the body, it moves as the cape beside her does; only the rounding of
        // the coordinates differs (the Golem may stop a frame apart).
        const size_t perFrame = near.size() / kFrames;
        float worst = 0;
        for (size_t i = size_t(kSettled) * perFrame; i < near.size(); ++i) {
            worst = std::max(worst, std::fabs(seen[i] - near[i]));
        }
        EXPECT_LT(worst, 0.05f);
        EXPECT_GT(Swing(seen, kSettled, kFrames - 1), 0.01f);
    }
}

}  // namespace
