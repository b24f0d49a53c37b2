// The stage-clear tally: the bonus table, the exact line texts and the reveal timing.
#include <cstring>

#include "StageFixture.h"
#include "engine/Config.h"
#include "engine/input/Input.h"
#include "front/TitlePhase.h"
#include "stage/MainPhase.h"
#include "stage/SaveFiles.h"

namespace {

// Builds the tally lines of a cleared stage and checks their text, then steps the tally frame by
// frame to its end. State 1 lasts 32 frames and leaves the lines ready and the records saved;
// state 2 reveals a line every 32 frames and adds its points to the score. State 3 waits for
// button 1, and state 4 runs 32 frames before the title phase takes over. SetUp gives chapter 1
// counters that earn no bonus, so a test turns on what it needs.
class ResultTallyTest : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        stage_ = new MainPhase;
        app_->mainPhase = stage_;
        stage_->state = kStageClear;
        // The same object as app_->status, so changes made through it are what the tally reads.
        status_ = app_->status;
        status_->level = 10;
        status_->etherUsed[1] = 500;  // no "省エネプレイ" unless a case asks
        status_->expKills[1] = 1;
        status_->itemsUsed[1] = 1;
        status_->quickCount[1] = status_->jumpCount[1] = status_->boostCount[1] = 1;
        status_->continues[1] = 1;
        status_->damageTaken[1] = 1;
        status_->playFrames[1] = 100;
    }
    std::vector<std::string> Names() const { return stage_->resultNames; }
    MainPhase* stage_ = nullptr;
    PlayerStatus* status_ = nullptr;
};

TEST_F(ResultTallyTest, ExactLineTexts) {
    // 999500 ms is 16 min 39 s and 50 hundredths. The points use whole seconds: 1000 - 999 = 1,
    // times 50.
    status_->playTime[1] = 999500;
    // The kill count is capped at 99 in the line, giving 99 x 150 = 14850.
    status_->kills[1] = 120;
    // No damage also earns a bonus line, so the count below is checked as at least 3.
    status_->damageTaken[1] = 0;
    stage_->BuildResultLines();
    ASSERT_GE(stage_->resultLines, 3);
    EXPECT_EQ(stage_->resultNames[0], "プレイ時間　　　16:39:50");
    EXPECT_EQ(stage_->resultValues[0], "( 1000 - 999 ) x 50 =     +50");
    EXPECT_EQ(stage_->resultValues[1], "99 x 150 =  +14850");
    EXPECT_EQ(stage_->resultPoints[1], 14850);
    EXPECT_EQ(stage_->resultValues[2], "( 300 - 0 ) x 100 =  +30000");
    // resultShown is the index of the last revealed line; -1 means none yet.
    EXPECT_EQ(stage_->resultShown, -1);
    status_->playTime[1] = 1000000;
    stage_->BuildResultLines();
    // The factor has reached 0, and the line is still written; its total is padded to the same
    // eight characters.
    EXPECT_EQ(stage_->resultValues[0], "( 1000 - 1000 ) x 50 =      +0");
}

TEST_F(ResultTallyTest, BonusTable) {
    // HARD boss rush, no continues: time, damage and bonuses 2 and 3 only.
    status_->chapter = 13;
    // The other counters of chapter 13 are not set here, yet just four lines come out: bonuses
    // such as no item used do not apply to a boss rush.
    status_->difficulty = 2;
    status_->continues[13] = 0;
    stage_->BuildResultLines();
    ASSERT_EQ(stage_->resultLines, 4);
    EXPECT_EQ(stage_->resultNames[2], "ハードクリア");
    EXPECT_EQ(stage_->resultNames[3], "連戦クリア");
    EXPECT_EQ(status_->bonusBits[0], 0xCu);

    // A difficulty out of range from a save earns no clear bonus.
    status_->bonusBits[0] = 0;
    status_->difficulty = 7;
    stage_->BuildResultLines();
    // Bit 3, the boss rush, is left. The bits were cleared first because the tally never takes one
    // away.
    EXPECT_EQ(status_->bonusBits[0], 0x8u);

    // Ten continues count only in the final chapters; old bits stay.
    status_->bonusBits[0] = 1u << 30;
    status_->chapter = 1;
    // Chapter 1 already holds one continue, so the run has 11 in all.
    status_->continues[2] = 10;
    stage_->BuildResultLines();
    EXPECT_FALSE(status_->bonusBits[0] & (1u << 20));
    EXPECT_TRUE(status_->bonusBits[0] & (1u << 30));
    status_->chapter = 5;
    stage_->BuildResultLines();
    EXPECT_TRUE(status_->bonusBits[0] & (1u << 20));

    // No counted shot: none of 15 to 17.
    status_->bonusBits[0] = 0;
    status_->chapter = 1;
    stage_->BuildResultLines();
    // The three shot counts add up to 0, so there is no total to take a share of.
    EXPECT_EQ(status_->bonusBits[0] & (7u << 15), 0u);
    // Ten melee hits and nothing else are 100 percent.
    status_->meleeHits[1] = 10;
    stage_->BuildResultLines();
    EXPECT_TRUE(status_->bonusBits[0] & (1u << 17));
}

TEST_F(ResultTallyTest, MapBonusNeedsTheExploredGrid) {
    Map* m = new Map;
    m->width = 2, m->depth = 1, m->height = 1;
    stage_->map = m;
    stage_->BuildResultLines();
    EXPECT_FALSE(status_->bonusBits[0] & (1u << 9));
    // One byte per cell, 2 x 1 x 1. With no grid at all the bonus is refused; with both bytes
    // non-zero it is paid.
    m->explored = new uint8_t[2]{0x81, 0xFF};
    stage_->BuildResultLines();
    EXPECT_TRUE(status_->bonusBits[0] & (1u << 9));
    delete m;
    // The stage must not keep a pointer to the deleted map.
    stage_->map = nullptr;
}

TEST_F(ResultTallyTest, RevealTimingScoreAndHandBack) {
    // The title phase has to exist before the tally ends, as it becomes the current phase.
    app_->titlePhase = new TitlePhase;
    status_->score = 0;
    stage_->resultState = 1;
    stage_->resultCounter = 0;
    int frames = 0;
    // The frame limit keeps a state that never changes from hanging the test.
    while (stage_->resultState == 1 && frames < 100) {
        stage_->Update();
        ++frames;
    }
    EXPECT_EQ(frames, 32);
    EXPECT_EQ(app_->resetClock.load(), 1);
    ASSERT_EQ(stage_->resultLines, 3);
    // The records file holds the bits before the first reveal.
    PlayerStatus loaded;
    // Read into a separate status, so the bits can only have come from the file.
    EXPECT_EQ(LoadGlobal(&loaded), 1);
    EXPECT_EQ(loaded.bonusBits[0], status_->bonusBits[0]);
    int64_t rolled = stage_->shownScore;
    frames = 0;
    while (stage_->resultState == 2 && frames < 1000) {
        stage_->Update();
        ++frames;
    }
    // Three lines and one more interval before the wait: 4 x 32 = 128 frames.
    EXPECT_EQ(frames, 4 * 32);
    EXPECT_EQ(stage_->resultShown, 2);
    int64_t sum = stage_->resultPoints[0] + stage_->resultPoints[1] + stage_->resultPoints[2];
    // The score began at 0, so it is exactly the sum of the three lines.
    EXPECT_EQ(status_->score, sum);
    EXPECT_GT(stage_->shownScore, rolled) << "the shown score rolls during the tally";
    // Only button 1 leaves.
    for (int i = 0; i < 5; ++i) stage_->Update();
    EXPECT_EQ(stage_->resultState, 3);
    // State 4 is set by hand here in place of a button press.
    stage_->resultState = 4;
    for (int i = 0; i < 32; ++i) stage_->Update();
    EXPECT_EQ(stage_->resultState, 0);
    EXPECT_EQ(app_->currentPhase, app_->titlePhase);
    EXPECT_EQ(app_->titlePhase->state, kHandBackCleared);
}

TEST_F(ResultTallyTest, TwelveLinesScrollWithRowsAtSeven) {
    for (int i = 0; i < 12; ++i) stage_->AddResultLine("x", "+1", 1);
    stage_->resultState = 2;
    stage_->resultCounter = 0;
    // Twelve lines and the closing interval. The shown row stops at 7 and the list scrolls from
    // there: the last index, 11, is 7 + 4.
    for (int i = 0; i < 13 * 32; ++i) stage_->UpdateResultTally();
    EXPECT_EQ(stage_->resultShown, 7);
    EXPECT_EQ(stage_->resultScroll, 4);
    EXPECT_EQ(stage_->resultState, 3);
}

// Frame by frame through the stage's Update: the score grows only on the frames that reveal a
// line, by that line's points, while the shown score rolls toward it on every frame it lags;
// in the wait only button 1 leaves, and the title gets the cleared hand-back 32 frames later.
TEST_F(ResultTallyTest, ScoreGrowsAtRevealsWhileTheShownScoreRollsEveryFrame) {
    app_->titlePhase = new TitlePhase;
    app_->config = new Config(temp_.File("QM.ini"));
    app_->input = new Input;
    ASSERT_TRUE(app_->input->Init(app_->config, nullptr));
    // One frame with the given buttons held. The old keys are copied before the new ones are set,
    // so a press can be told from a button still held.
    auto frame = [&](std::vector<int> held) {
        Input* in = app_->input;
        std::memcpy(in->prevKeys, in->keys, sizeof in->keys);
        std::memset(in->keys, 0, sizeof in->keys);
        for (int b : held) in->keys[Config::kDefaultKeys[b]] = input::kPressed;
        stage_->Update();
    };
    // The shown score starts 1000 behind, so it has something to catch up on before the first line
    // pays.
    status_->score = 1000;
    stage_->shownScore = 0;
    stage_->resultState = 1;
    stage_->resultCounter = 0;
    int64_t shown = stage_->shownScore;
    for (int i = 0; i < 32; ++i) {
        frame({});
        EXPECT_GT(stage_->shownScore, shown) << "frame " << i << " of state 1 rolls";
        shown = stage_->shownScore;
    }
    ASSERT_EQ(stage_->resultState, 2);
    int reveals = 0;
    for (int i = 0; stage_->resultState == 2 && i < 1000; ++i) {
        // Both scores and the index are taken before the frame; a changed index afterwards marks a
        // reveal.
        int64_t score = status_->score, before = stage_->shownScore;
        int32_t revealed = stage_->resultShown;
        frame({});
        if (stage_->resultShown != revealed) {
            ++reveals;
            EXPECT_EQ(status_->score, score + stage_->resultPoints[stage_->resultShown]) << "frame " << i;
        } else {
            EXPECT_EQ(status_->score, score) << "no points between reveals, frame " << i;
        }
        // Once the shown score has caught up it may stand still, so movement is asked for only
        // while it lagged.
        if (before != score) {
            EXPECT_NE(stage_->shownScore, before) << "the shown score rolls, frame " << i;
        }
    }
    EXPECT_EQ(reveals, stage_->resultLines);
    ASSERT_EQ(stage_->resultState, 3);
    // Button 0 is down on even frames and up on odd ones, which makes 20 separate presses. The
    // last frame is a released one, so button 1 below is pressed afresh.
    for (int i = 0; i < 40; ++i) frame(i % 2 ? std::vector<int>{} : std::vector<int>{0});
    EXPECT_EQ(stage_->resultState, 3) << "button 0 does not leave";
    frame({1});
    ASSERT_EQ(stage_->resultState, 4);
    for (int i = 0; i < 31; ++i) frame({});
    EXPECT_EQ(stage_->resultState, 4) << "still fading after 31 frames";
    frame({});
    EXPECT_EQ(stage_->resultState, 0) << "handed back on the 32nd";
    EXPECT_EQ(app_->currentPhase, app_->titlePhase);
    EXPECT_EQ(app_->titlePhase->state, kHandBackCleared);
    EXPECT_EQ(kHandBackCleared, 0x7FF);
}

}  // namespace
