// Agent functions whose effect shows later in play: a State set on another agent picks its
// next callback, a script-started event, the attack-success answer as the counter runs down,
// and a weighted motion layer reaching the model's track.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "agent/AgentFixture.h"
#include "engine/model/C3DModel.h"
#include "model/ModelFixtures.h"

namespace {

using AgentFunctionRules = AgentFixture;

// SetAgentState sets another agent's State and restarts its Counter; that agent's next frame
// runs the new State's callback.
TEST_F(AgentFunctionRules, SetAgentStatePicksTheOthersNextCallback) {
    EnemyAgent* caller = Place<EnemyAgent>(1, "");
    EnemyAgent* other = Place<EnemyAgent>(3,
                                          "ran = -1\n"
                                          "function state_4() ran = 4; Counter = Counter + 1 end\n"
                                          "function state_7() ran = 7; Counter = Counter + 1 end\n");
    other->gravity = caller->gravity = 0;
    other->state = 4;
    other->counter = 30;
    Run(caller, "SetAgentState(3, 7.8)");
    EXPECT_EQ(other->state, 7);
    EXPECT_EQ(other->counter, 0);
    EXPECT_EQ(caller->state, 0);
    gCurrentAgentSlot = 3;
    other->Update();
    EXPECT_EQ(Number(other, "ran"), 7);
    EXPECT_EQ(other->counter, 1);
    // Its own slot works as any other.
    Run(caller, "SetAgentState(1, 2)");
    EXPECT_EQ(caller->state, 2);
}

// RunEvent starts the numbered stage event from its first step, only when a map is loaded.
TEST_F(AgentFunctionRules, RunEventStartsTheEventFromItsFirstStep) {
    EnemyAgent* agent = Place<EnemyAgent>(1, "");
    Run(agent, "RunEvent(12)");  // no map: nothing
    stage_->map = new Map;
    Map& map = *stage_->map;
    struct Case {
        const char* call;
        int32_t number;
    } const cases[] = {{"RunEvent(12)", 12}, {"RunEvent(40.9)", 40}, {"RunEvent(0)", 0}};
    for (const Case& c : cases) {
        map.eventStep = 6;
        map.eventActive = 0;
        map.eventNumber = 99;
        Run(agent, c.call);
        EXPECT_EQ(map.eventNumber, c.number) << c.call;
        EXPECT_EQ(map.eventStep, 0) << c.call;
        EXPECT_EQ(map.eventActive, 1) << c.call;
    }
}

// GetAttackSucceeded answers 1 while the counter the landed hit set is not 0; the enemy's frame
// counts it down one a frame.
TEST_F(AgentFunctionRules, AttackSucceededHoldsWhileItsCounterRuns) {
    EnemyAgent* agent = Place<EnemyAgent>(1, "function state_0() seen = GetAttackSucceeded() end");
    agent->gravity = 0;
    struct Case {
        int32_t counter, answer;
    } const cases[] = {{0, 0}, {1, 1}, {10, 1}, {-2, 1}};
    for (const Case& c : cases) {
        agent->attackSucceeded = c.counter;
        Run(agent, "r = GetAttackSucceeded()");
        EXPECT_EQ(Number(agent, "r"), c.answer) << c.counter;
    }
    agent->attackSucceeded = 3;
    std::string seen;
    for (int frame = 0; frame < 5; ++frame) {
        agent->Update();
        seen += std::to_string(static_cast<int>(Number(agent, "seen")));
    }
    EXPECT_EQ(seen, "11100");
    EXPECT_EQ(agent->attackSucceeded, 0);
}

// SetAnimeWeight's layer plays at frame mod 240 x 0.25 with its weight; SetAnime's at weight 1.
TEST_F(AgentFunctionRules, AWeightedLayerReachesTheModelsTrack) {
    EnemyAgent* agent = Place<EnemyAgent>(1, "");
    std::string image = fixtures::Image(fixtures::TwoBoneModel());
    agent->model = new C3DModel;
    agent->model->LoadImage("Agent\\T1\\T1.m3d", reinterpret_cast<const uint8_t*>(image.data()),
                            image.size());
    ASSERT_EQ(agent->model->loaded, 1);
    struct Case {
        const char* call;
        int layer;
        float time, weight;
    } const cases[] = {
        {"SetAnimeWeight(1, 'Stand', 500, 0.375)", 1, 5.0f, 0.375f},
        {"SetAnimeWeight(2, 'Stand', 9, 0.625)", 2, 2.25f, 0.625f},
        {"SetAnime(1, 'Stand', 12)", 1, 3.0f, 1.0f},
    };
    for (const Case& c : cases) {
        Run(agent, c.call);
        agent->UpdateMotion(1.0f);
        EXPECT_EQ(agent->model->trackSet[c.layer], 0) << c.call;
        EXPECT_FLOAT_EQ(agent->model->trackTime[c.layer], c.time) << c.call;
        EXPECT_FLOAT_EQ(agent->model->trackWeight[c.layer], c.weight) << c.call;
    }
}

}  // namespace
