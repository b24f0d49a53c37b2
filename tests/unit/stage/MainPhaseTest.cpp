// The stage phase: when the stage starts against the INIT counter, a refused thread start,
// the collision groups of a new scene, the event-skip tick count, the message window and the
// hand-back to the title.
#include <atomic>
#include <set>

#include "StageFixture.h"
#include "engine/physics/Physics.h"
#include "front/ConfigPhase.h"
#include "front/TitlePhase.h"
#include "platform/physics/Scene.h"
#include "stage/MainPhase.h"

namespace {

std::atomic<int32_t> gRelease(0);
std::atomic<int32_t> gBlockers(0);

uint32_t Blocker(void*) {
    while (!gRelease.load()) os::SleepMs(1);
    return 0;
}

class MainPhaseTest : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        PackWriter w;
        w.Add("Chapter\\1\\MapInfo.txt", "WIDTH\t2\nDEPTH\t1\nHEIGHT\t1\n#DATA_BEGIN\naa\n#DATA_END\n");
        w.Add("Chapter\\1\\Map_Aa.m3d", BlockImage());
        Mount(w);
        stage_ = new MainPhase;
        app_->mainPhase = stage_;  // App deletes it
        app_->currentPhase = stage_;
        stage_->Init();
    }
    // Runs frames until the stage has started (or limit); reaps from frame reapFrom on. The
    // frame on which the mode became play.
    int RunUntilStart(int reapFrom, int limit = 1000) {
        for (int frame = 1; frame <= limit; ++frame) {
            if (frame >= reapFrom) {
                // The main thread's part: reap until INIT and the loaders it started have ended.
                while (gInitThreads.load() > 0 || (stage_->map && stage_->map->loaders.load() > 0)) {
                    app_->ReapThreads();
                    os::YieldThread();
                }
            }
            stage_->Update();
            if (stage_->state == kStagePlay)
                return frame;
        }
        return -1;
    }
    void OccupyEveryThreadSlot() {
        gRelease = 0;
        while (app_->StartThread(&gBlockers, Blocker, nullptr, "BLOCK") == 0) {
        }
    }
    void FreeThreadSlots() {
        gRelease = 1;
        while (gBlockers.load() > 0) {
            app_->ReapThreads();
            os::YieldThread();
        }
    }

    MainPhase* stage_ = nullptr;
};

TEST_F(MainPhaseTest, StartsAtFrame120OrWhenTheInitCounterIsBackToZero) {
    EXPECT_EQ(stage_->state, kStageLoading);
    for (int f = 0; f < 7; ++f) stage_->Update();
    EXPECT_EQ(gStageLoading, 0);
    stage_->Update();  // frame 8
    EXPECT_EQ(gStageLoading, 1);
    // The thread ends quickly, but without the reaper its counter stays up: no start.
    for (int f = 9; f < 300; ++f) {
        stage_->Update();
        ASSERT_EQ(stage_->state, kStageLoading) << f;
    }
    EXPECT_EQ(RunUntilStart(1), 1);  // frame 300: reaped, starts on it
    EXPECT_EQ(gStageLoading, 0);
    EXPECT_EQ(stage_->counter, 0);
    ASSERT_NE(stage_->map, nullptr);
    EXPECT_EQ(stage_->map->width, 2);
    EXPECT_FLOAT_EQ(stage_->cameraEye[2], -6);
}

TEST_F(MainPhaseTest, FastLoadingStartsAtExactlyFrame120) {
    EXPECT_EQ(RunUntilStart(1), kEarliestStartFrame);
    ASSERT_NE(stage_->map, nullptr);
    EXPECT_EQ(stage_->map->cellState[0].load(), kCellPlaced);
    // Until the first frame has placed camera and agents, the loading picture stays at its last frame.
    EXPECT_TRUE(stage_->firstFramePending);
    EXPECT_EQ(stage_->loadingFrame, kEarliestStartFrame);
    stage_->Update();  // no agents to wait for
    EXPECT_FALSE(stage_->firstFramePending);
    EXPECT_EQ(stage_->map->cellState[0].load(), kBlockKeepFrames);
}

TEST_F(MainPhaseTest, RefusedThreadsNeitherStallNorStartOnNoMap) {
    OccupyEveryThreadSlot();
    EXPECT_EQ(RunUntilStart(1), kEarliestStartFrame);
    ASSERT_NE(stage_->map, nullptr);
    // The block loaders were refused too: the cells are asked for again, not stuck.
    EXPECT_EQ(stage_->map->cellState[0].load(), kCellNotLoaded);
    FreeThreadSlots();
    stage_->Update();
    while (stage_->map->loaders.load() > 0) app_->ReapThreads();
    stage_->Update();
    stage_->Update();
    EXPECT_EQ(stage_->map->cellState[0].load(), kBlockKeepFrames);
}

TEST_F(MainPhaseTest, NewSceneCollisionGroups) {
    app_->physics = new Physics;
    ASSERT_TRUE(app_->physics->Init());
    ASSERT_EQ(RunUntilStart(1), kEarliestStartFrame);
    phys::Scene* scene = CurrentPhysicsScene();
    ASSERT_NE(scene, nullptr);
    const std::set<std::pair<int, int>> on = {
        {5, 5},  {5, 8},   {1, 3},   {2, 4},   {7, 15},  {8, 8},   {9, 9},   {9, 12},  {9, 13},  {9, 14},
        {9, 17}, {10, 10}, {11, 11}, {12, 12}, {12, 17}, {13, 13}, {13, 17}, {14, 14}, {14, 17}, {17, 17}};
    for (int a = 0; a < 32; ++a) {
        for (int b = 0; b < 32; ++b) {
            bool expected;
            if (a == 16 || b == 16) {
                expected = false;
            } else if (a == 0 || b == 0 || a >= 18 || b >= 18) {
                expected = true;
            } else {
                expected = on.count({std::min(a, b), std::max(a, b)}) != 0;
            }
            EXPECT_EQ(scene->GetGroupCollisionFlag(a, b), expected) << a << "," << b;
        }
    }
}

TEST_F(MainPhaseTest, FourUpdatesPerTickOnlyWhileAnEventIsSkipped) {
    struct Case {
        bool current;
        int32_t mode;
        int32_t skip;
        int updates;
    };
    const Case cases[] = {{true, kStageEvent, 1, 4},
                          {true, kStageEvent, 0, 1},
                          {true, kStagePlay, 1, 1},
                          {false, kStageEvent, 1, 1}};
    for (const Case& c : cases) {
        stage_->state = c.mode;
        stage_->eventSkip = c.skip;
        app_->currentPhase = c.current ? static_cast<BasePhase*>(stage_) : nullptr;
        EXPECT_EQ(app_->UpdatesThisTick(), c.updates) << c.mode << " " << c.skip;
    }
}

TEST_F(MainPhaseTest, MessageWindowTypesPausesWaitsAndStopsAtTheEnd) {
    struct Case {
        const char* text;
        std::vector<std::string> shown;  // per frame
        int32_t endState;
    };
    const Case cases[] = {
        {"abc", {"ab", "abc", "abc"}, 0},
        {"a@b", {"a", "a", "a"}, 2},
        {"\\@x", {"\\@x", "\\@x"}, 0},
        {"ab*cd", {"ab", "", "cd"}, 1},
        {"a\\", {"a\\", "a\\"}, 0},        // a trailing backslash takes no NUL
                                           // along
        {"a\x82", {"a\x82", "a\x82"}, 0},  // nor does a trailing lead byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::snprintf(stage_->textSource, sizeof stage_->textSource, "%s", c.text);
        stage_->textShown[0] = 0;
        stage_->textCursor = stage_->textSource;
        stage_->textState = 1;
        for (const std::string& s : c.shown) {
            stage_->UpdateMessageWindow();
            EXPECT_EQ(stage_->textShown, s);
        }
        EXPECT_EQ(stage_->textState, c.endState);
    }
    // "W" pauses 13 frames; typing goes on on the 14th after the frame that met it.
    std::snprintf(stage_->textSource, sizeof stage_->textSource, "aWb");
    stage_->textShown[0] = 0;
    stage_->textCursor = stage_->textSource;
    stage_->textState = 1;
    stage_->UpdateMessageWindow();
    int frames = 0;
    while (std::string(stage_->textShown) == "a" && frames < 100) {
        stage_->UpdateMessageWindow();
        ++frames;
    }
    EXPECT_EQ(frames, 14);
    // "@" waits for a confirmation (the skip request counts).
    std::snprintf(stage_->textSource, sizeof stage_->textSource, "@z");
    stage_->textCursor = stage_->textSource;
    stage_->textState = 1;
    stage_->UpdateMessageWindow();
    stage_->UpdateMessageWindow();
    EXPECT_EQ(stage_->textState, 2);
    stage_->eventSkip = 1;
    stage_->UpdateMessageWindow();
    EXPECT_EQ(stage_->textConfirmed, 1);
    EXPECT_EQ(stage_->textState, 1);
}

TEST_F(MainPhaseTest, GameOverHandsBackRetryOrQuitByChapter) {
    app_->configPhase = new ConfigPhase;
    TitlePhase* title = new TitlePhase;
    app_->titlePhase = title;
    ASSERT_EQ(RunUntilStart(1), kEarliestStartFrame);
    for (int chapter : {3, 9}) {
        SCOPED_TRACE(chapter);
        app_->status->chapter = chapter;
        app_->currentPhase = stage_;
        app_->status->continues[3] = 0;
        stage_->gameOverTimer = 2;
        stage_->Update();
        EXPECT_EQ(app_->currentPhase, stage_);
        stage_->Update();
        EXPECT_EQ(app_->currentPhase, static_cast<BasePhase*>(title));
        EXPECT_EQ(title->state, chapter == 3 ? kHandBackRetry : kHandBackQuit);
        EXPECT_EQ(title->counter, 0);
        EXPECT_EQ(app_->status->continues[3], chapter == 3 ? 1 : 0);
    }
    app_->status->chapter = 1;
}

TEST_F(MainPhaseTest, PopUpExperienceAndScoreRoll) {
    ASSERT_EQ(RunUntilStart(1), kEarliestStartFrame);
    PlayerStatus* s = app_->status;
    s->level = 1;
    s->nextExp = 10;
    s->exp = 0;
    for (int i = 0; i < 2; ++i) {
        PopNumber& p = stage_->popNumbers[i];
        p = PopNumber{6, kPopExp, 65, {0, 0, 0}, {0, 1, 0}};
    }
    stage_->Update();
    EXPECT_EQ(s->exp, 0);
    stage_->Update();  // both reach 64 in this frame: both add their EXP
    EXPECT_EQ(s->exp, 12);
    EXPECT_EQ(s->level, 2);
    EXPECT_EQ(stage_->levelUpTimer, 127);
    // The shown score moves by the integer part of the root of the difference.
    const std::pair<int64_t, int64_t> rolls[] = {{0, 0},  {1, 1},       {3, 1},        {4, 2},
                                                 {99, 9}, {10000, 100}, {-10000, -100}};
    for (auto& r : rolls) {
        stage_->shownScore = 0;
        s->score = r.first;
        stage_->UpdateScoreRoll();
        EXPECT_EQ(stage_->shownScore, r.second) << r.first;
    }
}

}  // namespace

namespace {

// Closing the game while the INIT thread and the block loaders run: the application's end
// reaps them itself, so the stage's release never waits on a counter nobody lowers.
TEST_F(MainPhaseTest, ClosingWhileBlocksStreamEnds) {
    for (int f = 0; f < kInitThreadFrame; ++f) stage_->Update();
    EXPECT_EQ(gStageLoading, 1);
    // Unreaped, the counters stay up: INIT at 1, the loaders of both blocks at 2.
    for (int i = 0; i < 5000 && !(stage_->map && stage_->map->loaders.load() == 2); ++i) os::SleepMs(1);
    ASSERT_EQ(gInitThreads.load(), 1);
    ASSERT_EQ(stage_->map->loaders.load(), 2);
    delete app_;  // no reaper has run
    app_ = nullptr;
    gApp = nullptr;
}

}  // namespace

TEST(BodyMesh, BootsIndexChoosesOneBodyMesh) {
    const int32_t expected[8] = {0, 1, 2, 3, 1, 2, 3, 0};
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(BodyMeshFor(i), expected[i]) << i;
}

namespace {

// A stage with a stand-in heroine: gauge values and a position the orbs home on.
class HeroineStage : public MainPhase {
public:
    bool ReadHeroine(HeroineGauge& out) override {
        out = gauge;
        return true;
    }
    bool HeroineOrbGoal(float goal[3]) override {
        goal[0] = 1;
        goal[1] = goal[2] = 0;
        return true;
    }
    void GiveHeroineEther() override { ++gauge.ether; }
    void UpdateAgents() override { ++agentUpdates; }
    HeroineGauge gauge{100, 100, 50, 100};
    int agentUpdates = 0;
};

TEST_F(MainPhaseTest, OrbsGaugesAndTheEventHold) {
    HeroineStage* h = new HeroineStage;
    app_->mainPhase = h;
    delete stage_;
    stage_ = h;
    h->Init();
    ASSERT_EQ(RunUntilStart(1), kEarliestStartFrame);
    EXPECT_EQ(h->lastEther, 50);  // her ETHER at the start: nothing counted as spent
    // An orb waits 5 frames, flies 24 (the first in the frame its wait ends), then homes at 10 units per
    // second onto (1, 0, 0).
    EtherOrb& orb = h->etherOrbs[0];
    orb.state = kOrbWaiting;
    orb.delay = 5;
    int frames = 0;
    while (orb.state != kOrbFree && frames < 1000) {
        h->Update();
        ++frames;
        if (frames == 5) {
            EXPECT_EQ(orb.state, kOrbFlyingOut);
        }
        if (frames == 28) {  // the 24th flying frame, which takes the first homing step too
            EXPECT_EQ(orb.state, kOrbHoming);
        }
    }
    EXPECT_EQ(frames, 33);  // 1 unit at 0.16 a frame: within 0.3 after 5 steps, taken on the 6th
    EXPECT_EQ(h->gauge.ether, 51);
    // LIFE falling across a quarter starts the warning; it counts while LIFE stays low.
    h->shownLife = 26;
    h->gauge.life = 20;
    h->Update();
    EXPECT_EQ(h->lifeWarning, 1);  // the shown value fell from 26 to 25
    for (int f = 0; f < 6; ++f) h->Update();
    EXPECT_EQ(h->shownLife, 20);
    EXPECT_EQ(h->lifeWarning, 7);
    EXPECT_EQ(h->etherWarning, 0);
    // In event mode with block loaders running, agents pause; in play mode they do not.
    int before = h->agentUpdates;
    h->map->loaders = 1;
    h->state = kStageEvent;
    h->Update();
    EXPECT_EQ(h->agentUpdates, before);
    h->state = kStagePlay;
    h->Update();
    EXPECT_EQ(h->agentUpdates, before + 1);
    h->map->loaders = 0;
}

}  // namespace
