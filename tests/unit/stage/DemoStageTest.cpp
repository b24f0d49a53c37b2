// The demo chapter from the built pack: the stage loads and starts, and moving the camera's
// look-at point across the map loads and releases the blocks around the focus cell, with
// ev_MapLoad and ev_MapRelease called for each.
#include <atomic>
#include <lua.hpp>
#include <set>
#include <thread>
#include <tuple>

#include "StageFixture.h"
#include "engine/model/C3DModel.h"
#include "stage/MainPhase.h"
#include "stage/agent/EnemyAgent.h"
#include "stage/agent/PlayerAgent.h"

namespace {

using Cell = std::tuple<int, int, int>;  // col, row, layer

class DemoStageTest : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        std::string pack = std::string(QM_GAME_DIR) + "/QM_Pack.dat";
        int s = OpenPackStream(pack.c_str());
        ASSERT_GE(s, 0) << "build the packs target first";
        streams_.push_back(s);
        ASSERT_TRUE(ReadPackDirectory(s, 1));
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
        reaper_.join();
        StageFixture::TearDown();
    }
    void Frame() { stage_->Update(); }
    // Frames (a millisecond apart, so the threads get on) until nothing is loading or waiting
    // to be placed.
    void Settle(int limit = 10000) {
        for (int i = 0; i < limit; ++i) {
            Frame();
            if (stage_->state != kStageLoading && stage_->map->loaders.load() == 0 && !Pending())
                return;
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

    MainPhase* stage_ = nullptr;
    std::thread reaper_;
    std::atomic<bool> stop_{false};
};

TEST_F(DemoStageTest, WalkingAcrossTheMapStreamsTheBlocks) {
    Settle();
    ASSERT_EQ(stage_->state, kStagePlay);
    Map& m = *stage_->map;
    ASSERT_EQ(m.width * m.depth * m.height, 20);
    ASSERT_NE(m.eventState, nullptr);
    EXPECT_EQ(m.eventActive, 0) << "ev_Load completes";
    EXPECT_EQ(m.doors[3], 'D');
    EXPECT_NE(m.tableModels[0], nullptr);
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

// Agents placed as the stage's event functions place them: the heroine and a Golem loaded at
// once keep the block counts; a Golem on a loader thread, its load retried every frame as
// ev_MapLoad retries it, holds new blocks back until it is in, and then every block is ready.
TEST_F(DemoStageTest, BlocksWaitForTheAgentsAndAreAllMadeReady) {
    Settle();
    ASSERT_EQ(stage_->state, kStagePlay);
    PlayerAgent* heroine = new PlayerAgent;
    stage_->agents[0] = heroine;
    heroine->Load(0);
    EnemyAgent* golem = new EnemyAgent;
    golem->slot = 1;
    stage_->agents[1] = golem;
    golem->Init("Golem", 0, 0);
    ASSERT_EQ(golem->loaded, 1);
    EXPECT_EQ(golem->model->loaded, 1);
    EXPECT_NE(golem->lua, nullptr);
    LookAt(2, 0, 0);
    Settle();
    EXPECT_EQ(Global("placed"), 7);
    EXPECT_EQ(Global("ready"), 7);

    EnemyAgent* late = new EnemyAgent;
    late->slot = 2;
    stage_->agents[2] = late;
    late->Init("Golem", 1, 0);
    LookAt(4, 1, 0);
    for (int i = 0; i < 10000 && !late->loaded; ++i) {
        Frame();
        late->Init("Golem", 1, 0);
        os::SleepMs(1);
    }
    ASSERT_EQ(late->loaded, 1);
    Settle();
    EXPECT_EQ(Global("ready"), 10);
    EXPECT_EQ(stage_->agents[0], heroine);
    EXPECT_EQ(stage_->agents[1], golem);
}

}  // namespace
