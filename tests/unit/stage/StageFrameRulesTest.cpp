// One frame of the stage as a player meets it, on the default key bindings: when button 9
// opens the pause menu and what stands still meanwhile, the play time counted only in play
// mode, the ETHER spent, the cut-in's run and the skip request cleared every frame.
#include <cstring>
#include <vector>

#include "PauseFixture.h"
#include "engine/Clock.h"

namespace {

// A stage with a stand-in heroine's gauges, counting agent updates and logging system sounds.
class FrameStage : public MainPhase {
public:
    bool ReadHeroine(HeroineGauge& out) override {
        out = gauge;
        return true;
    }
    void UpdateAgents() override { ++agentUpdates; }
    void UpdateCamera() override {}
    void UpdatePauseMenu() override { ++menuUpdates; }
    void PlaySystemSound(int32_t n) override { sounds.push_back(n); }
    HeroineGauge gauge{100, 100, 50, 100};
    int agentUpdates = 0, menuUpdates = 0;
    std::vector<int32_t> sounds;
};

class StageFrameRules : public ButtonStage<FrameStage> {
protected:
    void SetUp() override {
        ButtonStage<FrameStage>::SetUp();
        stage_->lastEther = 50;
        stage_->lastTime = GetTimeMs();
    }
    PlayerStatus& S() { return *app_->status; }
};

// Button 9 pushed (not held over from the tick before) opens the menu in play mode, when it
// is closed and no game over counts down: CursorOK, state 1, counter 0.
TEST_F(StageFrameRules, ButtonNineOpensThePauseMenuOnlyInPlayWithoutAGameOver) {
    struct Row {
        const char* what;
        int32_t mode, gameOverTimer;
        bool held;  // held on the tick before too
        bool opens;
    } const rows[] = {
        {"play, pushed", kStagePlay, 0, false, true},
        {"held over from the tick before", kStagePlay, 0, true, false},
        {"event mode", kStageEvent, 0, false, false},
        {"game over counting down", kStagePlay, 240, false, false},
        {"game over's last frame", kStagePlay, 1, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        stage_->state = r.mode;
        stage_->gameOverTimer = r.gameOverTimer;
        stage_->pauseState = 0;
        stage_->pauseCounter = 7;
        stage_->sounds.clear();
        std::memset(app_->input->keys, 0, sizeof app_->input->keys);
        if (r.held)
            app_->input->keys[Config::kDefaultKeys[kMenu]] = input::kPressed;
        Frame({kMenu});
        EXPECT_EQ(stage_->pauseState, r.opens ? 1 : 0);
        EXPECT_EQ(stage_->pauseCounter, r.opens ? 0 : 7);
        EXPECT_EQ(stage_->sounds, r.opens ? std::vector<int32_t>{1} : std::vector<int32_t>{});
        EXPECT_EQ(stage_->menuUpdates, r.opens ? 1 : 0) << "the menu runs from the frame it opens";
        stage_->menuUpdates = 0;
    }
}

// While the menu is open only the menu runs: no agents, no play time, no counter; the time
// mark follows the clock so closing it counts none of the pause.
TEST_F(StageFrameRules, AnOpenMenuFreezesTheStage) {
    stage_->pauseState = 3;
    stage_->counter = 40;
    stage_->lastTime = GetTimeMs() - 5000;
    const double before = GetTimeMs();
    Frame();
    EXPECT_EQ(stage_->menuUpdates, 1);
    EXPECT_EQ(stage_->agentUpdates, 0);
    EXPECT_EQ(stage_->counter, 40);
    EXPECT_EQ(S().playTime[1], 0.0);
    EXPECT_GE(stage_->lastTime, before);
}

// Play time grows by the time since the last mark in play mode only; the mark moves in
// every mode.
TEST_F(StageFrameRules, PlayTimeCountsInPlayModeOnly) {
    for (int32_t mode : {kStagePlay, kStageEvent}) {
        SCOPED_TRACE(mode);
        S().playTime[1] = 1000;
        const double before = GetTimeMs();
        stage_->state = mode;
        stage_->lastTime = before - 2500;
        Frame();
        const double after = GetTimeMs();
        if (mode == kStagePlay) {
            EXPECT_GE(S().playTime[1], 1000 + 2500.0);
            EXPECT_LE(S().playTime[1], 1000 + 2500.0 + (after - before));
        } else {
            EXPECT_EQ(S().playTime[1], 1000.0);
        }
        EXPECT_GE(stage_->lastTime, before);
        EXPECT_EQ(S().playTime[2], 0.0) << "another chapter's slot";
    }
}

// ETHER below the last frame's adds the difference to the chapter's ETHER used; a rise adds
// nothing; the last value follows her ETHER either way.
TEST_F(StageFrameRules, SpentEtherIsCountedAndGainedEtherIsNot) {
    struct Row {
        int32_t last, now, used;
    } const rows[] = {{60, 47, 13}, {47, 47, 13}, {40, 55, 13}, {55, 0, 68}};
    S().etherUsed[1] = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.last << " -> " << r.now);
        stage_->lastEther = r.last;
        stage_->gauge.ether = r.now;
        Frame();
        EXPECT_EQ(S().etherUsed[1], r.used);
        EXPECT_EQ(stage_->lastEther, r.now);
    }
    EXPECT_EQ(S().etherUsed[0], 0);
    EXPECT_EQ(S().etherUsed[2], 0);
}

// A cut-in of kind 0 (value 1) advances 3 a frame and ends at 120, in time for that frame's
// agents; while any cut-in is set the agents stand still. A cut-in of another kind keeps its
// value.
TEST_F(StageFrameRules, ACutInRunsFortyFramesAndHoldsTheAgents) {
    stage_->cutin = 1;
    stage_->cutinTimer = 0;
    Frame();
    EXPECT_EQ(stage_->cutinTimer, 3);
    EXPECT_EQ(stage_->agentUpdates, 0);
    stage_->cutinTimer = 114;
    Frame();
    EXPECT_EQ(stage_->cutin, 1);
    EXPECT_EQ(stage_->cutinTimer, 117);
    Frame();
    EXPECT_EQ(stage_->cutin, 0) << "ended at 120";
    EXPECT_EQ(stage_->cutinTimer, 0);
    EXPECT_EQ(stage_->agentUpdates, 1) << "the frame it ends in runs them again";
    stage_->cutin = 17;
    stage_->cutinTimer = 6;
    Frame();
    EXPECT_EQ(stage_->cutin, 17);
    EXPECT_EQ(stage_->cutinTimer, 6);
    EXPECT_EQ(stage_->agentUpdates, 1);
}

// The skip request and its offer last one frame; the counter grows by one a frame.
TEST_F(StageFrameRules, TheSkipRequestIsClearedAndTheCounterGrows) {
    stage_->state = kStageEvent;
    stage_->eventSkip = 1;
    stage_->skipShown = 1;
    stage_->counter = 9;
    Frame();
    EXPECT_EQ(stage_->eventSkip, 0);
    EXPECT_EQ(stage_->skipShown, 0);
    EXPECT_EQ(stage_->counter, 10);
}

}  // namespace
