// The demo chapter from the built pack: the stage loads and starts with its opening event,
// moving the camera's look-at point across the map loads and releases the blocks around the
// focus cell, with ev_MapLoad and ev_MapRelease called for each, and the chapter's events
// save the continue point and clear the stage.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <lua.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "StageFixture.h"
#include "engine/Config.h"
#include "engine/Log.h"
#include "engine/input/Input.h"
#include "engine/model/C3DModel.h"
#include "engine/physics/C3DPhyobj.h"
#include "engine/physics/Physics.h"
#include "front/TitlePhase.h"
#include "platform/input/VirtualJoypad.h"
#include "platform/physics/Actor.h"
#include "stage/HitSeams.h"
#include "stage/MainPhase.h"
#include "stage/SaveFiles.h"
#include "stage/StatusTables.h"
#include "stage/agent/EnemyAgent.h"
#include "stage/agent/PlayerAgent.h"

namespace {

using Cell = std::tuple<int, int, int>;  // col, row, layer

class DemoStageTest : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        MountBuiltPack();
        // A pad whose button 1 is the confirm button (the default bindings).
        app_->config = new Config(temp_.File("QM.ini"));
        ASSERT_TRUE(pad_.Attach(false, 6, 16, 1));
        app_->input = new Input;
        ASSERT_TRUE(app_->input->Init(app_->config, nullptr));
        // A run as the game starts it: the status tables read at start-up (her boots' speeds),
        // then a new game of the heroine's scenario on NORMAL (the save files refuse a status
        // without a level).
        OpenLog(temp_.File("log.txt"));
        LoadStatusFiles(app_->status);
        PrepareRun(app_->status, heroine_, 1);
        app_->status->continuePoint = continuePoint_;
        if (withPhysics_) {
            app_->physics = new Physics;
            ASSERT_TRUE(app_->physics->Init());
        }
        stage_ = new MainPhase;
        app_->mainPhase = stage_;
        app_->currentPhase = stage_;
        stage_->Init();
        // The main thread's reaper, as the message loop runs it beside the game thread.
        reaper_ = std::thread([this] {
            while (!stop_.load()) {
                app_->ReapThreads();
                os::SleepMs(1);
            }
        });
    }
    void TearDown() override {
        stop_ = true;
        if (reaper_.joinable())
            reaper_.join();
        delete app_->input;
        app_->input = nullptr;
        pad_.Detach();
        StageFixture::TearDown();
        CloseLog();
    }
    void Frame() {
        pad_.Update();
        app_->input->Update();
        stage_->Update();
    }
    // Frames until the message window waits for the confirm button, then the button held
    // for two frames; false when the window never waited.
    bool ConfirmMessage() {
        for (int i = 0; i < 2000 && stage_->textState != 2; ++i) {
            Frame();
            os::SleepMs(1);
        }
        if (stage_->textState != 2)
            return false;
        EXPECT_EQ(std::string(stage_->textShown) + "@", WithoutPauses(stage_->textSource));
        pad_.SetButton(1, true);
        Frame();
        Frame();
        pad_.SetButton(1, false);
        Frame();
        return true;
    }
    // The message as it is shown: the source without its "W" pauses (a Shift-JIS character is
    // never split, so its second byte is never taken for one).
    static std::string WithoutPauses(const char* source) {
        std::string out;
        for (const char* p = source; *p; ++p) {
            if (static_cast<unsigned char>(*p) >= 0x80 && p[1]) {
                out += *p++;
                out += *p;
            } else if (*p != 'W') {
                out += *p;
            }
        }
        return out;
    }
    // Frames until the running event has ended.
    bool EventEnds() {
        for (int i = 0; i < 2000 && stage_->map->eventActive; ++i) {
            Frame();
            os::SleepMs(1);
        }
        return !stage_->map->eventActive;
    }
    // Starts event n as the heroine's touch of its shape does.
    void StartEvent(int32_t n) {
        stage_->map->eventNumber = n;
        stage_->map->eventStep = 0;
        stage_->map->eventActive = 1;
    }
    // The opening: the heroine and the Golem placed, the message typed and confirmed.
    void PlayOpening() {
        Settle();
        ASSERT_TRUE(ConfirmMessage());
        ASSERT_TRUE(EventEnds());
        Settle();
        ASSERT_EQ(stage_->state, kStagePlay);
    }
    // Frames (a millisecond apart, so the threads get on) until nothing is loading or waiting
    // to be placed.
    // Frames run only while no loader thread is busy: a slow loader (a loaded machine) then
    // costs wall time, not frames, and the release clock of the blocks left behind keeps the
    // count the test expects.
    void Settle(int limit = 10000) {
        for (int i = 0; i < limit; ++i) {
            if (!stage_->map || stage_->map->loaders.load() == 0) {
                Frame();
                if (stage_->state != kStageLoading && stage_->map && stage_->map->loaders.load() == 0 &&
                    !Pending())
                    return;
            }
            os::SleepMs(1);
        }
        FAIL() << "the map did not settle";
    }
    bool Pending() const {
        Map& m = *stage_->map;
        for (int i = 0; i < m.CellCount(); ++i) {
            int32_t s = m.cellState[i].load();
            if (s == kCellLoading || s == kCellLoaded || s == kCellPlaced)
                return true;
        }
        return false;
    }
    void LookAt(int col, int row, int layer) {
        // The camera eases toward its destination every frame: both are moved.
        stage_->cameraTarget[0] = stage_->cameraTargetDest[0] = 20.0f * col;
        stage_->cameraTarget[1] = stage_->cameraTargetDest[1] = 20.0f * layer;
        stage_->cameraTarget[2] = stage_->cameraTargetDest[2] = -20.0f * row;
    }
    std::set<Cell> Loaded() const {
        Map& m = *stage_->map;
        std::set<Cell> out;
        for (int l = 0; l < m.height; ++l)
            for (int r = 0; r < m.depth; ++r)
                for (int c = 0; c < m.width; ++c) {
                    int i = m.CellIndex(c, r, l);
                    if (m.blocks[i] && m.cellState[i].load() > 0)
                        out.insert(Cell(c, r, l));
                }
        return out;
    }
    int Global(const char* name) {
        lua_State* L = stage_->map->eventState;
        lua_getglobal(L, name);
        int v = static_cast<int>(lua_tonumber(L, -1));
        lua_settop(L, 0);
        return v;
    }

    int32_t continuePoint_ = 0;
    int32_t heroine_ = 0;       // the new game's scenario: 0 the first heroine's, 1 the second's
    bool withPhysics_ = false;  // the stage makes its scene in the game's physics
    input::VirtualJoypad pad_;
    MainPhase* stage_ = nullptr;
    std::thread reaper_;
    std::atomic<bool> stop_{false};
};

TEST_F(DemoStageTest, TheOpeningPlacesTheAgentsAndWaitsForTheConfirmButton) {
    Settle();
    ASSERT_EQ(stage_->state, kStageEvent);
    PlayerAgent* heroine = dynamic_cast<PlayerAgent*>(stage_->agents[0]);
    ASSERT_NE(heroine, nullptr);
    // The second block's chaser, made as it was placed; the boss waits for the fourth.
    EnemyAgent* chaser = dynamic_cast<EnemyAgent*>(stage_->agents[2]);
    ASSERT_NE(chaser, nullptr);
    EXPECT_EQ(chaser->loaded, 1);
    EXPECT_EQ(heroine->pos[0], 0);
    EXPECT_NEAR(chaser->pos[0], 22, 0.5);
    EXPECT_NEAR(chaser->pos[2], 0, 0.5);
    EXPECT_EQ(stage_->agents[1], nullptr);
    EXPECT_EQ(stage_->bossActive, 0);
    EXPECT_EQ(stage_->cameraTargetDest[1], 1);
    ASSERT_TRUE(ConfirmMessage());
    ASSERT_TRUE(EventEnds());
    EXPECT_EQ(stage_->state, kStagePlay);
    EXPECT_EQ(stage_->textState, 0);
    PlayerStatus records;
    ASSERT_EQ(LoadGlobal(&records), 1);
    EXPECT_EQ(records.seenEvents[0] & 1u, 1u);
}

TEST_F(DemoStageTest, TheChaptersEventsReturnToPlaySaveAndClear) {
    PlayOpening();
    // The sign.
    StartEvent(1);
    ASSERT_TRUE(ConfirmMessage());
    ASSERT_TRUE(EventEnds());
    EXPECT_EQ(stage_->state, kStagePlay);
    // The continue point.
    StartEvent(5);
    ASSERT_TRUE(EventEnds());
    EXPECT_EQ(stage_->state, kStagePlay);
    PlayerStatus saved;
    InitCharacter(0, &saved);
    ASSERT_EQ(LoadContinue(&saved, 0), 1);
    EXPECT_EQ(saved.continuePoint, 1);
    EXPECT_EQ(saved.savedMapWidth, 5);
    // The way out.
    StartEvent(7);
    ASSERT_TRUE(ConfirmMessage());
    ASSERT_TRUE(EventEnds());
    EXPECT_EQ(stage_->state, kStageClear);
    EXPECT_EQ(stage_->resultState, 1);
}

class DemoContinueTest : public DemoStageTest {
protected:
    DemoContinueTest() { continuePoint_ = 1; }
};

TEST_F(DemoContinueTest, AContinueStartsAtItsPointWithoutTheOpening) {
    Settle();
    // The camera eases toward her over some frames; the boss's block comes in on the way.
    for (int i = 0; i < 600 && !stage_->agents[1]; ++i) {
        Frame();
        os::SleepMs(1);
    }
    Settle();
    EXPECT_EQ(stage_->state, kStagePlay);
    EXPECT_EQ(stage_->map->eventActive, 0);
    EXPECT_EQ(stage_->textState, 0);
    ASSERT_NE(dynamic_cast<PlayerAgent*>(stage_->agents[0]), nullptr);
    EXPECT_EQ(stage_->agents[0]->pos[0], 44);
    // Held until the blocks around her had come in, she stands on the floor, not below it.
    EXPECT_GT(stage_->agents[0]->pos[1], -0.5f);
    // The boss of the fourth block, which loads with the continue point's block: its gauge shows.
    EnemyAgent* boss = dynamic_cast<EnemyAgent*>(stage_->agents[1]);
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->pos[0], 56);
    EXPECT_EQ(boss->deadEvent, 7);
    EXPECT_EQ(stage_->bossActive, 1);
    EXPECT_EQ(stage_->bossMaxLife, boss->maxLife);
    // A boss takes a fight: its LIFE grows with the difficulty, from 60 on EASY.
    EXPECT_EQ(boss->maxLife, 60 + 20 * app_->status->difficulty);
}

TEST_F(DemoStageTest, WalkingAcrossTheMapStreamsTheBlocks) {
    PlayOpening();
    Map& m = *stage_->map;
    ASSERT_EQ(m.width * m.depth * m.height, 20);
    ASSERT_NE(m.eventState, nullptr);
    EXPECT_EQ(m.eventActive, 0) << "ev_Load completes";
    EXPECT_EQ(m.doors[3], 'D');
    EXPECT_NE(m.tableModels[0], nullptr);
    // The camera follows the heroine in play; with her gone it stays where the walk puts it.
    ASSERT_NE(stage_->agents[0], nullptr);
    stage_->agents[0]->removeRequest = 1;
    for (int i = 0; i < 100 && stage_->agents[0]; ++i) Frame();
    ASSERT_EQ(stage_->agents[0], nullptr);
    // Start cell (0,0,0): its 2 x 2 corner of layer 0.
    const std::set<Cell> start = {Cell(0, 0, 0), Cell(1, 0, 0), Cell(0, 1, 0), Cell(1, 1, 0)};
    EXPECT_EQ(Loaded(), start);
    EXPECT_EQ(Global("placed"), 4);
    EXPECT_EQ(Global("ready"), 4);
    EXPECT_STREQ(m.blocks[m.CellIndex(1, 0, 0)]->shapeName, "MapObject");

    // Column 2: the blocks of columns 1 to 3 come in; column 0 is kept for now.
    LookAt(2, 0, 0);
    Settle();
    std::set<Cell> mid = {Cell(1, 0, 0), Cell(2, 0, 0), Cell(3, 0, 0), Cell(1, 1, 0), Cell(3, 1, 0)};
    std::set<Cell> kept = mid;
    kept.insert({Cell(0, 0, 0), Cell(0, 1, 0)});
    EXPECT_EQ(Loaded(), kept);
    EXPECT_EQ(Global("placed"), 7);
    EXPECT_EQ(Global("released"), 0);

    // The far corner (4,1,0), joined to (4,1,1) above by LOAD_PERMIT: after 96 frames every
    // block two or more columns away is released.
    LookAt(4, 1, 0);
    Settle();
    for (int f = 0; f < kBlockKeepFrames; ++f) Frame();
    Settle();
    const std::set<Cell> corner = {Cell(3, 0, 0), Cell(4, 0, 0), Cell(3, 1, 0), Cell(4, 1, 0), Cell(4, 1, 1)};
    EXPECT_EQ(Loaded(), corner);
    EXPECT_EQ(Global("released"), 5);
    EXPECT_EQ(Global("placed"), 10);
    EXPECT_EQ(Global("ready"), Global("placed"));

    // Back at the start: released blocks load again.
    LookAt(0, 0, 0);
    Settle();
    for (int f = 0; f < kBlockKeepFrames; ++f) Frame();
    Settle();
    EXPECT_EQ(Loaded(), start);
    EXPECT_EQ(Global("placed"), 14);
    EXPECT_EQ(Global("released"), 10);
}

// The agents the opening placed: the heroine loaded at once and the chasers keep the block counts; a Golem on
// a loader thread, its load retried every frame as ev_MapLoad retries it, holds new blocks back until it is
// in, and then every block is ready.
TEST_F(DemoStageTest, BlocksWaitForTheAgentsAndAreAllMadeReady) {
    PlayOpening();
    PlayerAgent* heroine = dynamic_cast<PlayerAgent*>(stage_->agents[0]);
    ASSERT_NE(heroine, nullptr);
    EnemyAgent* golem = dynamic_cast<EnemyAgent*>(stage_->agents[2]);
    ASSERT_NE(golem, nullptr);
    ASSERT_EQ(golem->loaded, 1);
    EXPECT_EQ(golem->model->loaded, 1);
    EXPECT_NE(golem->lua, nullptr);
    LookAt(2, 0, 0);
    Settle();
    EXPECT_EQ(Global("placed"), 7);
    EXPECT_EQ(Global("ready"), 7);

    EnemyAgent* late = new EnemyAgent;
    late->slot = 9;
    stage_->agents[9] = late;
    late->Init("Golem", 1, 0);
    LookAt(4, 1, 0);
    // A few frames while it loads, then only its retries: more frames would run the release
    // clock of the blocks behind, however long the load takes.
    const int kFramesWhileLoading = 8;
    for (int i = 0; i < 10000 && !late->loaded; ++i) {
        if (i < kFramesWhileLoading)
            Frame();
        late->Init("Golem", 1, 0);
        os::SleepMs(1);
    }
    ASSERT_EQ(late->loaded, 1);
    Settle();
    EXPECT_EQ(Global("ready"), 10);
    EXPECT_EQ(Global("placed"), 10);
    EXPECT_EQ(stage_->agents[0], heroine);
    EXPECT_EQ(stage_->agents[2], golem);
}

}  // namespace

namespace {

class DemoPhysicsTest : public DemoStageTest {
protected:
    DemoPhysicsTest() { withPhysics_ = true; }
};

// After the fight before the step she walks east and jumps it, from wherever along the block
// the fight left her and with her jumps at every phase: she goes over the step, keeps to her
// line and never sinks below the floor. The walk and the jumps are given here at fixed speeds
// (her play script is left out), so each trial repeats exactly.
TEST_F(DemoPhysicsTest, WalkingAndJumpingOverTheStepNeverDropsHerThroughTheFloor) {
    PlayOpening();
    PlayerAgent* heroine = dynamic_cast<PlayerAgent*>(stage_->agents[0]);
    ASSERT_NE(heroine, nullptr);
    // Carried to the fight's place, held there until the blocks around it came in.
    heroine->gravity = 0;
    for (int i = 0; i < 300; ++i) {
        heroine->pos[0] = 32;
        heroine->pos[1] = 0;
        heroine->pos[2] = 0;
        Frame();
        os::SleepMs(1);
    }
    Settle();
    heroine->gravity = 1;
    ASSERT_EQ(stage_->state, kStagePlay);
    // The chasers are beaten by then.
    for (int slot = 2; slot <= 3; ++slot)
        if (stage_->agents[slot])
            stage_->agents[slot]->removeRequest = 1;
    const float kWalk = 0.06f, kJumpSpeed = 0.3f;
    const int kJumpFrames = 20;
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        heroine->pos[0] = 31.0f + 0.09f * trial;
        heroine->pos[1] = 0.0f;
        heroine->pos[2] = -1.0f + 0.05f * trial;
        for (float& v : heroine->vel) v = 0;
        heroine->lastEventShape = 4;  // the hint before the step was read before the fight
        for (int i = 0; i < 5; ++i) Frame();
        const int period = 8 + trial % 13;
        int jump = kJumpFrames;
        float lowest = heroine->pos[1];
        for (int f = 0; f < 400 && heroine->pos[0] < 39.0f && heroine->pos[1] > -1.0f; ++f) {
            heroine->mainState = -1;  // a State without a callback: the script moves her not
            if (f % period == trial % period && heroine->onGround)
                jump = 0;
            // Set before the frame's damping by 0.8.
            heroine->vel[0] = kWalk / 0.8f;
            if (jump < kJumpFrames)
                heroine->vel[1] = kJumpSpeed * (1 - jump / float(kJumpFrames)) / 0.8f;
            ++jump;
            Frame();
            lowest = std::min(lowest, heroine->pos[1]);
        }
        EXPECT_GT(lowest, -0.5f);
        EXPECT_GE(heroine->pos[0], 39.0f) << "over the step";
        EXPECT_NEAR(heroine->pos[2], -1.0f + 0.05f * trial, 0.01f) << "along her line";
        if (HasFailure())
            break;
    }
}

}  // namespace

namespace {

// What the hit seams were called with: attacker and struck names.
std::vector<std::pair<std::string, std::string>> gMelee, gBites;

int32_t RecordMelee(MainPhase* stage, const char* attacker, phys::Actor* actor) {
    gMelee.emplace_back(attacker, actor && actor->Name() ? actor->Name() : "");
    return ResolveEnemyHit(stage, attacker, actor);
}
int32_t RecordBite(const char* attacker, MainPhase* stage, const char* struck, int32_t guard,
                   int32_t etherGuard) {
    gBites.emplace_back(attacker, struck);
    return ResolveHit(attacker, stage, struck, guard, etherGuard);
}

// The demo chapter played from the pad, in real physics, as a player plays it: the stick, the
// jump and the swing buttons through the heroine's own play script.
class DemoPlayerTest : public DemoStageTest {
protected:
    DemoPlayerTest() { withPhysics_ = true; }
    void SetUp() override {
        gMelee.clear();
        gBites.clear();
        gResolveEnemyHit = RecordMelee;
        gResolveHit = RecordBite;
        DemoStageTest::SetUp();
    }
    void TearDown() override {
        DemoStageTest::TearDown();
        gResolveEnemyHit = ResolveEnemyHit;
        gResolveHit = ResolveHit;
    }
    // One frame once no block or agent is loading: how far she gets in a frame count never
    // depends on how fast the loaders ran.
    void Step() {
        for (int i = 0; i < 20000 && Loading(); ++i) os::SleepMs(1);
        ASSERT_FALSE(Loading()) << "a loader never ended";
        Frame();
    }
    bool Loading() const {
        if (stage_->map && stage_->map->loaders.load() > 0)
            return true;
        for (BaseAgent* a : stage_->agents)
            if (a && a->loaderCount.load() > 0)
                return true;
        return false;
    }
    // The button pressed for two frames and let go.
    void Press(int button) {
        pad_.SetButton(button, true);
        Step();
        Step();
        pad_.SetButton(button, false);
        Step();
    }
    void Stick(float x) { pad_.SetAxis(0, static_cast<int16_t>(x * 32767)); }
    PlayerAgent* Heroine() const { return dynamic_cast<PlayerAgent*>(stage_->agents[0]); }
    std::string LogText() {
        std::ifstream in(temp_.File("log.txt"), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

const int kButtonA = 1, kButtonX = 3;
const float kWalkNorm = 0.9f;  // a stick pushed short of a run

TEST_F(DemoPlayerTest, SheWalksEastFightsTheChasersJumpsTheStepReachesTheContinuePointAndFalls) {
    PlayOpening();
    PlayerAgent* she = Heroine();
    ASSERT_NE(she, nullptr);
    EXPECT_STREQ(she->folder, "Agent\\Serka");
    EXPECT_NE(she->lua, nullptr);
    // The chasers of the second block, there from the start.
    for (int slot = 2; slot <= 3; ++slot) {
        EnemyAgent* chaser = dynamic_cast<EnemyAgent*>(stage_->agents[slot]);
        ASSERT_NE(chaser, nullptr) << slot;
        EXPECT_EQ(chaser->loaded, 1);
    }

    // Pushed right: a frame for the stick to settle, then she faces the camera's right and
    // walks there at her boots' walking speed.
    Stick(kWalkNorm);
    for (int i = 0; i < 4; ++i) Step();
    float x0 = she->pos[0];
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_NEAR((she->pos[0] - x0) / 10, 0.25f * kWalkNorm, 0.01f);
    EXPECT_NEAR(she->ypr[0], 0, 0.05f);
    EXPECT_NEAR(she->pos[2], 0, 0.05f);

    // On east to the hint before the step; the camera following her brings each block in
    // before she reaches it.
    float readyAt = -1;
    for (int i = 0; i < 1000 && !stage_->map->eventActive; ++i) {
        Step();
        if (readyAt < 0 && Loaded().count(Cell(2, 0, 0)))
            readyAt = she->pos[0];
    }
    ASSERT_EQ(stage_->map->eventNumber, 4);
    EXPECT_GT(readyAt, 10);
    EXPECT_LT(readyAt, 30);
    Stick(0);
    ASSERT_TRUE(ConfirmMessage());
    ASSERT_TRUE(EventEnds());
    ASSERT_EQ(stage_->state, kStagePlay);
    // The camera over the third block: the fourth and its boss come in (on a loaded machine
    // the block may still be on its way after the message: a few frames more).
    Step();
    for (int i = 0; i < 60 && !(Loaded().count(Cell(3, 0, 0)) && stage_->agents[1]); ++i) Step();
    EXPECT_EQ(Loaded().count(Cell(3, 0, 0)), 1u);
    EXPECT_NE(dynamic_cast<EnemyAgent*>(stage_->agents[1]), nullptr) << "the boss";

    // The chasers catch up from behind; she turns to them and swings until her swing strikes
    // one.
    auto nearest = [&] {
        float d = 1e9f;
        for (int slot = 2; slot <= 3; ++slot)
            if (stage_->agents[slot])
                d = std::min(d, std::fabs(stage_->agents[slot]->pos[0] - she->pos[0]));
        return d;
    };
    for (int i = 0; i < 600 && nearest() > 1.5f; ++i) Step();
    ASSERT_LE(nearest(), 1.5f);
    // She waits: the nearer one stops by her and bites.
    for (int i = 0; i < 200 && gBites.empty(); ++i) Step();
    ASSERT_FALSE(gBites.empty());
    EXPECT_TRUE(gBites[0].first == "ENEMY_2" || gBites[0].first == "ENEMY_3") << gBites[0].first;
    EXPECT_EQ(gBites[0].second, "PLAYER");
    EXPECT_LT(she->life, she->maxLife) << "the bite hurt her";
    Stick(-kWalkNorm);
    Step();
    Step();
    Stick(0);
    for (int i = 0; i < 300 && gMelee.empty(); ++i) {
        if (i % 30 == 0)
            Press(kButtonX);
        else
            Step();
    }
    ASSERT_FALSE(gMelee.empty());
    EXPECT_EQ(gMelee[0].first, "PLAYER");
    EXPECT_TRUE(gMelee[0].second == "ENEMY_2" || gMelee[0].second == "ENEMY_3") << gMelee[0].second;
    // Beaten, they stay behind.
    for (int slot = 2; slot <= 3; ++slot)
        if (stage_->agents[slot])
            stage_->agents[slot]->removeRequest = 1;

    // East to the step, which stops her; A jumps it: off the ground and down again beyond.
    Stick(kWalkNorm);
    float last = she->pos[0];
    for (int i = 0; i < 300; ++i) {
        Step();
        if (she->pos[0] > 34 && std::fabs(she->pos[0] - last) < 0.01f && she->onGround)
            break;
        last = she->pos[0];
    }
    ASSERT_LT(she->pos[0], 36) << "the step stops a walk";
    ASSERT_EQ(she->onGround, 1);
    const int32_t jumps = app_->status->jumpCount[1];
    pad_.SetButton(kButtonA, true);
    bool left = false, landed = false;
    for (int i = 0; i < 120 && !landed; ++i) {
        Step();
        if (i == 1)
            pad_.SetButton(kButtonA, false);
        left = left || she->onGround == 0;
        landed = left && she->onGround == 1;
    }
    EXPECT_TRUE(left);
    EXPECT_TRUE(landed);
    EXPECT_GT(she->pos[0], 36.5f) << "over the step";
    EXPECT_EQ(app_->status->jumpCount[1], jumps + 1);

    // On to the continue point's trigger: the continue file is written with point 1.
    for (int i = 0; i < 300 && stage_->map->eventNumber != 5; ++i) Step();
    ASSERT_EQ(stage_->map->eventNumber, 5);
    ASSERT_TRUE(EventEnds());
    PlayerStatus saved;
    InitCharacter(0, &saved);
    ASSERT_EQ(LoadContinue(&saved, 0), 1);
    EXPECT_EQ(saved.continuePoint, 1);
    Stick(0);

    // Toward the camera, off the block's edge over the hole beside it: she falls, and the
    // game is over some seconds later, handing back to the title for a retry.
    TitlePhase* title = new TitlePhase;  // the application deletes it
    app_->titlePhase = title;
    const int32_t continues = app_->status->continues[1];
    pad_.SetAxis(1, static_cast<int16_t>(kWalkNorm * 32767));
    float z0 = she->pos[2];
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_LT(she->pos[2], z0 - 1) << "toward the camera";
    // Let go once she is off the block's floor (it ends 10 toward the camera from its middle).
    bool offTheEdge = false;
    for (int i = 0; i < 600 && she->mainState != she->fallState; ++i) {
        Step();
        if (!offTheEdge && she->onGround == 0 && she->pos[2] < -10) {
            offTheEdge = true;
            pad_.SetAxis(1, 0);
        }
    }
    pad_.SetAxis(1, 0);
    ASSERT_TRUE(offTheEdge);
    ASSERT_EQ(she->mainState, she->fallState);
    EXPECT_LT(she->pos[1], -20.0f);
    // Down through the hole: the empty cell toward the camera from the block.
    EXPECT_NEAR(she->pos[0], 40, 10);
    EXPECT_NEAR(she->pos[2], -20, 10);
    // Set to 240 frames by her fall and counted once in the same frame.
    EXPECT_EQ(stage_->gameOverTimer, 239);
    Step();
    EXPECT_STREQ(she->motionName[0], "Fall");
    int frames = 1;
    for (; frames < 400 && app_->currentPhase == stage_; ++frames) Step();
    EXPECT_EQ(frames, 239);
    EXPECT_EQ(app_->currentPhase, static_cast<BasePhase*>(title));
    EXPECT_EQ(title->state, kHandBackRetry);
    EXPECT_EQ(app_->status->continues[1], continues + 1);

    const std::string log = LogText();
    EXPECT_EQ(log.find("rror"), std::string::npos) << log;
}

class DemoSecondHeroineTest : public DemoPlayerTest {
protected:
    DemoSecondHeroineTest() { heroine_ = 1; }
};

// The second heroine's new game: she is loaded from her own folder with her own scripts and
// walks at her own boots' speed.
TEST_F(DemoSecondHeroineTest, SheLoadsFromHerFolderAndWalksAtHerBootsSpeed) {
    PlayOpening();
    PlayerAgent* she = Heroine();
    ASSERT_NE(she, nullptr);
    EXPECT_STREQ(she->folder, "Agent\\YSA");
    EXPECT_NE(she->lua, nullptr);
    EXPECT_EQ(app_->status->bootsIndex, 4);
    Stick(kWalkNorm);
    for (int i = 0; i < 4; ++i) Step();
    float x0 = she->pos[0];
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_NEAR((she->pos[0] - x0) / 10, 0.28f * kWalkNorm, 0.01f);
    const std::string log = LogText();
    EXPECT_EQ(log.find("rror"), std::string::npos) << log;
}

}  // namespace
