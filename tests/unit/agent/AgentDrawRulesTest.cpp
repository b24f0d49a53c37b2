// How the agents' own drawing rules show in the picture (under Xvfb; skipped without a
// display): the heroine's blink while invincible, drawn once more added on top every other
// pair of frames, and a beaten enemy's fade over its last 30 frames without depth writes.
#include <gtest/gtest.h>

#include <memory>

#include "../graphics/SceneHarness.h"
#include "platform/gpu/FixedFunction.h"
#include "stage/agent/EnemyAgent.h"
#include "stage/agent/PlayerAgent.h"

namespace {

using harness::Red;

const float kGrey[4] = {0.4f, 0.4f, 0.4f, 1};
const float kWhite[4] = {1, 1, 1, 1};
const float kBlue[4] = {0, 0, 1, 1};

// The fixed-function path lit from above, looking at the origin.
void SetUpScene(harness::Stage& stage) {
    Graphics* g = stage.g();
    stage.SetUpFrame({2.5f, 3, -3.5f}, {0, 0, 0}, {});
    gpu::FixedFunction& ff = gpu::FixedFunction::Shared();
    ff.Reset();
    ff.view = g->view;
    ff.projection = g->projection;
    ff.light = {{0, -1, 0}, {1, 1, 1, 1}, {0, 0, 0, 1}, true};
    stage.BeginScene(g->subSurfaces[0]);
}

// The red of the agent's top face after drawing it once as the stage does.
template <typename Agent>
int TopRed(harness::Stage& stage, Agent& agent) {
    SetUpScene(stage);
    agent.Draw(-1);
    std::vector<uint32_t> px = stage.Read(stage.g()->subSurfaces[0]);
    gpu::FixedFunction::Shared().Reset();
    return Red(stage.At(px, {0, 1, 0}));
}

template <typename Agent>
std::unique_ptr<Agent> Standing(const float* colour) {
    std::unique_ptr<Agent> agent(new Agent);
    agent->model = harness::Box({0, 0, 0}, {1, 1, 1}, "body", colour);
    agent->loaded = 1;
    agent->pos[1] = 0;
    return agent;
}

TEST(AgentDrawRules, TheHeroineBlinksEveryTwoFramesWhileInvincible) {
    START_STAGE(stage, 0, 0, 0);
    auto heroine = Standing<PlayerAgent>(kGrey);
    const int once = 102;  // 0.4 x the full light
    struct Case {
        int32_t invincible;
        bool twice;
    } const cases[] = {{0, false}, {1, false},  {2, true},   {3, true},    {4, false},   {5, false},
                       {6, true},  {382, true}, {383, true}, {384, false}, {386, false}, {-2, false}};
    for (const Case& c : cases) {
        heroine->invincible = c.invincible;
        EXPECT_NEAR(TopRed(stage, *heroine), c.twice ? 2 * once : once, 3) << c.invincible;
    }
    EXPECT_FALSE(stage.g()->keepBlendMode);
}

// alpha = timer / 30 over black while the timer runs; a faded enemy is gone; one beaten with
// a dead State is drawn whole.
TEST(AgentDrawRules, ABeatenEnemyFadesOverThirtyFrames) {
    START_STAGE(stage, 0, 0, 0);
    auto enemy = Standing<EnemyAgent>(kWhite);
    const int full = 255;
    struct Case {
        int32_t dying, deadState, timer;
        float alpha;
    } const cases[] = {{0, 0, 0, 1},     {1, 0, 30, 1},   {1, 0, 24, 0.8f},
                       {1, 0, 15, 0.5f}, {1, 0, 6, 0.2f}, {1, 0, 1, 1 / 30.0f},
                       {1, 0, 0, 0},     {1, 7, 15, 1},   {0, 0, 15, 1}};
    for (const Case& c : cases) {
        enemy->dying = c.dying;
        enemy->deadState = c.deadState;
        enemy->deathTimer = c.timer;
        EXPECT_NEAR(TopRed(stage, *enemy), full * c.alpha, 2)
            << c.dying << " " << c.deadState << " " << c.timer;
    }
}

// While it fades it writes no depth: a box behind it, drawn after it, still shows through.
TEST(AgentDrawRules, AFadingEnemyHidesNothingBehindIt) {
    START_STAGE(stage, 0, 0, 0);
    auto enemy = Standing<EnemyAgent>(kGrey);
    std::unique_ptr<C3DModel> behind(harness::Box({-2.5f, -1.2f, 3.5f}, {3, 0.2f, 3}, "far", kBlue, true));
    for (int32_t timer : {15, 0}) {
        enemy->dying = timer ? 1 : 0;
        enemy->deadState = 0;
        enemy->deathTimer = timer;
        SetUpScene(stage);
        enemy->Draw(-1);
        EXPECT_TRUE(stage.g()->device->States().zWrite) << "restored";
        behind->Draw(gpu::Matrix::Identity(), -1, 1.0f);
        std::vector<uint32_t> px = stage.Read(stage.g()->subSurfaces[0]);
        gpu::FixedFunction::Shared().Reset();
        uint32_t top = stage.At(px, {0, 1, 0});
        if (timer) {
            EXPECT_LT(Red(top), 10) << "the far blue plane shows through";
            EXPECT_GT(harness::Blue(top), 200);
        } else {
            EXPECT_NEAR(Red(top), 102, 3) << "an enemy standing hides it";
        }
    }
}

}  // namespace
