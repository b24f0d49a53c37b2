// A beaten enemy fading out casts no shadow (under Xvfb; skipped without a display): in the
// shadow pass of the shader path it is not drawn at all, while the scene pass still draws it.
#include <gtest/gtest.h>

#include <memory>

#include "../graphics/SceneHarness.h"
#include "stage/agent/EnemyAgent.h"

namespace {

const float kWhite[4] = {1, 1, 1, 1};

// Device draws made by the enemy's current pose with the shader given current.
uint64_t PoseDraws(harness::Stage& stage, EnemyAgent& enemy, BaseShader* shader) {
    Graphics* g = stage.g();
    stage.SetUpFrame({2.5f, 3, -3.5f}, {0, 0, 0}, {});
    stage.BeginScene(g->subSurfaces[0]);
    g->currentShader = shader;
    uint64_t before = g->device->GetCounts().draws;
    enemy.Draw(-1);
    return g->device->GetCounts().draws - before;
}

TEST(EnemyShadowRules, AFadingEnemyIsLeftOutOfTheShadowPassOnly) {
    START_STAGE(stage, 1, 1, 0);
    stage.DefaultCamera();
    std::unique_ptr<EnemyAgent> enemy(new EnemyAgent);
    enemy->model = harness::Box({0, 0, 0}, {1, 1, 1}, "body", kWhite);
    enemy->loaded = 1;
    Graphics* g = stage.g();
    struct Row {
        const char* what;
        int32_t dying, deadState, timer;
        bool shadow, scene;  // drawn in that pass
    } const rows[] = {
        {"alive", 0, 0, 0, true, true},
        {"fading, first frame", 1, 0, 30, false, true},
        {"fading, last frame", 1, 0, 1, false, true},
        {"faded", 1, 0, 0, false, false},
        {"beaten with a dead State", 1, 7, 15, true, true},
        {"timer running while alive", 0, 0, 15, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        enemy->dying = r.dying;
        enemy->deadState = r.deadState;
        enemy->deathTimer = r.timer;
        EXPECT_EQ(PoseDraws(stage, *enemy, g->shadowShader) > 0, r.shadow) << "shadow pass";
        EXPECT_EQ(PoseDraws(stage, *enemy, g->lambertShader) > 0, r.scene) << "scene pass";
    }
}

}  // namespace
