// Each of the stage event script's 75 functions called with ordinary arguments on a stage with a
// heroine, an enemy, a map with one block model, music, voices and sounds: the fields it writes
// hold the values worked out by hand, and no other field a script can reach changes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <lua.hpp>
#include <set>
#include <string>
#include <vector>

#include "agent/AgentFixture.h"
#include "engine/Config.h"
#include "engine/ScriptState.h"
#include "engine/model/C3DMesh.h"
#include "engine/model/C3DModel.h"
#include "engine/physics/C3DPhyobj.h"
#include "engine/physics/Physics.h"
#include "engine/sound/COggDecoder.h"
#include "engine/sound/Sound.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/physics/Actor.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Scene.h"
#include "script/ScriptRows.h"
#include "sound/SoundTestSupport.h"
#include "stage/SaveFiles.h"
#include "stage/script/EventScript.h"
#include "stage/script/HostFunctions.h"

namespace {

// The pack entries in SetUp spell this number out as Chapter\2\, so a change here has to be made
// in those paths as well, or the rows that load Hum and A by their short names find nothing.
const int32_t kChapter = 2;
// The PlaySESYS row writes this slot into its script text as a plain 3, so the two have to be
// changed together.
const int32_t kSystemSlot = 3;
// Written as a plain 2 in the script of the StopSE row.
const int32_t kStageSlot = 2;

// Holds one stage, one Lua state and one mixer for the whole test, while Reset rebuilds the agents
// and the player status before a row. Whatever Reset does not touch, such as the map, the sound
// object and the Lua globals, carries over from row to row, so a row that changes it has to put it
// back or be harmless to the rows after it.
class EventFunctionRows : public AgentFixture {
protected:
    // The path names no real file, so the sound setup does not depend on a settings file on the
    // test machine.
    EventFunctionRows() : config_("/nonexistent/QM.ini") {}
    void SetUp() override {
        // The base class goes first because app_ and stage_, used from the next line on, are its
        // members.
        AgentFixture::SetUp();
        app_->sound = soundtest::NewLoopbackSound(&config_);
        ASSERT_NE(app_->sound, nullptr);
        std::string ogg = soundtest::ReadFile(soundtest::StageFile("QM_Pack/BGM/StageClear.ogg"));
        ASSERT_FALSE(ogg.empty()) << "demo content not generated";
        std::string tone = soundtest::SineWave(soundtest::kRate, 440, 0.5);
        // The names are in the form the engine asks for, with backslashes and folders; the scripts
        // pass just the last part, such as 'Hum', 'A', 'Piece' or 'Imp'.
        PackWriter w;
        w.Add("Chapter\\2\\Hum.wav", tone);
        w.Add("Chapter\\2\\voice\\A.wav", tone);
        w.Add("BGM\\Piece.ogg", ogg);
        w.Add("Agent\\Imp\\Imp.m3d", BlockImage());
        // Has to come before the LoadSE calls below, which read Hum.wav out of this pack.
        Mount(w);
        // The same sound is loaded twice into two separate buffers, so the PlaySESYS row and the
        // StopSE row act on different ones.
        ASSERT_TRUE(app_->sound->LoadSE("Chapter\\2\\Hum.wav", &app_->systemSE[kSystemSlot]));
        ASSERT_TRUE(app_->sound->LoadSE("Chapter\\2\\Hum.wav", &stage_->stageSounds[kStageSlot]));
        // Physics has to be running before MakeMap, which creates the lever's actor in
        // app_->physics->scene.
        ASSERT_TRUE(StartPhysics());
        MakeGraphics();
        MakeMap();
        L_ = NewScriptState();
        // Registers the same table and count that the test later hands to RunScriptRows, so the
        // functions the scripts can call and the ones the rows are held against are one list.
        RegisterHostFunctions(L_, kEventFunctions, kEventFunctionCount);
    }
    void TearDown() override {
        // Undoes SetUp roughly backwards: script state, agents, map, loose sound buffers, mixer,
        // graphics, and last the base class.
        lua_close(L_);
        stage_->ReleaseAgents();  // buffers and actors go before the mixer and the scene
        // The block in the map holds a physics actor, so the map goes while the scene still
        // exists.
        delete stage_->map;
        stage_->map = nullptr;
        // The loop runs over the addresses of the two slots, not over their values, so that the
        // null written at the end lands in the slot itself.
        for (audio::SoundBuffer** b : {&app_->systemSE[kSystemSlot], &stage_->stageSounds[kStageSlot]}) {
            if (*b)
                (*b)->Release();
            *b = nullptr;
        }
        // Taken by reference for the same reason: the null has to reach the array. Slots that no
        // LoadSE2D row filled are still null and are skipped.
        for (audio::SoundBuffer*& b : stage_->eventSounds) {
            if (b)
                b->Release();
            b = nullptr;
        }
        delete app_->sound;
        app_->sound = nullptr;
        DropGraphics();
        AgentFixture::TearDown();
    }
    // Two cells: cell 0 empty, cell 1 (col 1, layer 0, row 0) holds a block with the mesh "gate"
    // and the physics object "lever".
    void MakeMap() {
        M3dFile f;
        f.meshes.push_back(fixtures::Mesh("gate"));
        f.materials.push_back(fixtures::Material(""));
        // Kept in a local variable because LoadImage gets a bare pointer and a size; the bytes
        // have to stay alive until it returns.
        std::string image = fixtures::Image(f);
        C3DModel* block = new C3DModel;
        block->LoadImage("Test\\b.m3d", reinterpret_cast<const uint8_t*>(image.data()), image.size());
        C3DPhyobj* lever = new C3DPhyobj;
        // The name is what the script passes to MoveMapPhyObj to find this object, so it has to
        // match the row's text.
        std::snprintf(lever->name, sizeof lever->name, "lever");
        // A kinematic body goes where it is told and is not pushed by forces or gravity, so the
        // position the MoveMapPhyObj row reads after a step comes from the script alone.
        lever->actor = app_->physics->scene->CreateActor(phys::MakeActorDesc(
            phys::BoxShape(phys::Vec3{0.5f, 0.5f, 0.5f}, 5), phys::KinematicBody(), phys::IdentityPose()));
        block->phyobjs.push_back(lever);
        Map* map = new Map;
        map->width = 2;
        map->depth = 1;
        map->height = 1;
        // With a width of 2 and a single row and layer, the script's cell (1, 0, 0) is index 1,
        // the block, and (0, 0, 0) is index 0, the null entry that MoveMapMesh has to put up with.
        map->blocks = new C3DModel* [2] { nullptr, block };
        // The two cells differ so that the SaveFile row can recognise this array in the status: it
        // expects savedMap[0] to be 1.
        map->explored = new uint8_t[2]{1, 0};
        stage_->map = map;
        // A second pointer to the block in the map, for the checks; it is not released through
        // this one.
        block_ = block;
    }
    // The stage every row starts from: its fields set to values no row writes.
    void Reset() {
        // Drops the agents of the last row, including those a script put in slots 2, 3 or 5. The
        // heroine and the enemy are then new objects, so a row has to reach them through the
        // members at the time it runs and not keep an older pointer.
        stage_->ReleaseAgents();
        heroine_ = Place<PlayerAgent>(0);
        enemy_ = Place<EnemyAgent>(1);
        heroine_->pos[0] = 1;
        heroine_->pos[1] = 2;
        heroine_->pos[2] = 3;
        // mainState and mainCounter differ from state and counter below, so that the SetState and
        // SetCounter rows can show which pair was written.
        heroine_->mainState = 2;
        heroine_->mainCounter = 8;
        heroine_->state = 3;
        heroine_->counter = 4;
        heroine_->life = 50;
        heroine_->ether = 10;
        heroine_->maxEther = 40;
        heroine_->etherGauge = 345;
        // Six different values, so that a rotation written to the wrong axis, or to the current
        // instead of the wanted rotation, shows up.
        const float ypr[3] = {0.4f, 0.5f, 0.6f}, dest[3] = {0.7f, 0.8f, 0.9f};
        for (int k = 0; k < 3; ++k) {
            enemy_->ypr[k] = ypr[k];
            enemy_->destYpr[k] = dest[k];
        }
        enemy_->state = 5;
        enemy_->counter = 9;
        enemy_->maxLife = 60;
        // The text and the position are both set, so that RipSync and StopRipSync have something
        // to replace and a position to take back to 0.
        std::snprintf(enemy_->lipText, kLipTextSize, "aiu");
        enemy_->lipPos = 16;
        delete app_->status;
        // The status is a new object too, which is why the test reaches it through a pointer to
        // app_->status.
        app_->status = new PlayerStatus;
        PlayerStatus& s = *app_->status;
        s.chapter = kChapter;
        s.heroine = 1;
        s.difficulty = 2;
        s.continuePoint = 6;
        // Rows start in the event state; those that need play set kStagePlay in their own
        // preparation.
        stage_->state = kStageEvent;
        stage_->counter = 11;
        stage_->cameraDist = 3;
        stage_->continueStart = 0;
        std::memset(stage_->bossSet, 0, sizeof stage_->bossSet);
        stage_->bossActive = stage_->shownBossLife = stage_->bossMaxLife = 0;
        // Cleared so that a check can tell whether the row's own script asked for a clock reset:
        // functions that load on the spot, such as InitEnemy, BGM or SetVoice, leave 1 here, and
        // InitEnemyThread leaves 0.
        app_->resetClock = 0;
    }
    void Run(const std::string& code) {
        // The ASSERT macros return from Run alone, so after a script error the calling row goes on
        // with its checks, though the test is already marked as failed.
        ASSERT_EQ(luaL_loadbuffer(L_, code.data(), code.size(), "event"), 0) << code;
        ASSERT_EQ(lua_pcall(L_, 0, 0, 0), 0) << lua_tostring(L_, -1);
        // Empties the stack, so that nothing a script leaves behind shifts the positions for the
        // next one.
        lua_settop(L_, 0);
    }
    double Number(const char* global) {
        lua_getglobal(L_, global);
        // lua_tonumber gives 0 for nil and for anything that is not a number, so an expected 0
        // also fits a global that was never set. Globals outlive a row, so a script has to assign
        // the names it wants read here.
        double value = lua_tonumber(L_, -1);
        lua_pop(L_, 1);
        return value;
    }
    // What the main thread's reaper does until the agent's model loader has ended.
    void ReapLoaders(BaseAgent* agent) {
        // The loop has an upper limit so that a loader that never ends fails the assertion below
        // instead of hanging the test. loaderCount is read with load() because the loader runs on
        // another thread.
        for (int i = 0; i < 100000 && agent->loaderCount.load() > 0; ++i) {
            app_->ReapThreads();
            os::YieldThread();
        }
        ASSERT_EQ(agent->loaderCount.load(), 0);
    }
    bool MusicPlaying() {
        Sound* s = app_->sound;
        // The pointers are tested from left to right, so this gives false, not a crash, when no
        // sound object, no music or no buffer exists.
        return s->music && s->music->buffer && s->music->buffer->IsPlaying();
    }

    // The sound object is given the address of this member, so it has to outlive it; TearDown
    // deletes the sound, and the fixture's members go later.
    Config config_;
    C3DModel* block_ = nullptr;
    // Both agent pointers are borrowed from the stage and set anew in Reset.
    PlayerAgent* heroine_ = nullptr;
    EnemyAgent* enemy_ = nullptr;
    lua_State* L_ = nullptr;
};

// A row gives the function's name, a preparation, the script, the fields that may change, and a
// check. Some checks run further scripts that change fields the row does not list, as ResetBoss(2)
// does with bossActive, so the fields have to be compared before the check starts.
TEST_F(EventFunctionRows, EachFunctionWritesItsFieldsAndNothingElse) {
    // A pointer to the pointer, since Reset deletes the status and makes a new one; S() looks it
    // up afresh on each call.
    PlayerStatus* const* status = &app_->status;
    auto S = [status]() -> PlayerStatus& { return **status; };
    // For rows whose script may not change a listed field at all: getters, functions that just
    // play or stop something, and calls such as Command or SetHP that are expected to leave the
    // fields alone.
    const std::set<std::string> none;
    std::vector<ScriptRow> rows = {
        {"Init",
         [&] {
             // The slot is emptied so that the agent found there later must come from Init. From
             // here on heroine_ points to a deleted object, so the check reads stage_->agents[0]
             // instead.
             delete stage_->agents[0];
             stage_->agents[0] = nullptr;
             // With this set, the new heroine is expected to take life 33, ether 4 and gauge 500
             // from the status, and Init is expected to clear the flag again.
             stage_->continueStart = 1;
             S().life = 33;
             S().ether = 4;
             S().savedGauge = 500;
         },
         "Init(0)",
         {"stage.agents", "agent0.", "stage.continueStart"},
         [&] {
             PlayerAgent* h = dynamic_cast<PlayerAgent*>(stage_->agents[0]);
             ASSERT_NE(h, nullptr);
             EXPECT_EQ(h->loaded, 1);
             EXPECT_EQ(h->mainState, 0);
             EXPECT_EQ(h->life, 33);
             EXPECT_EQ(h->ether, 4);
             EXPECT_EQ(h->etherGauge, 500);
             EXPECT_EQ(stage_->continueStart, 0);
             EXPECT_EQ(app_->resetClock.load(), 1);
         }},
        {"InitEnemy",
         [] {},
         "InitEnemy(2, 'Imp')",
         {"stage.agents", "agent2."},
         [&] {
             // The cast tests the type as well: an agent of another class in slot 2 gives null and
             // stops the check at the assertion.
             EnemyAgent* e = dynamic_cast<EnemyAgent*>(stage_->agents[2]);
             ASSERT_NE(e, nullptr);
             EXPECT_EQ(e->slot, 2);
             EXPECT_EQ(e->loaded, 1) << "loaded at once";
             EXPECT_STREQ(e->name, "Imp");
             EXPECT_EQ(app_->resetClock.load(), 1);
         }},
        {"InitEnemyThread",
         [] {},
         "InitEnemyThread(3, 'Imp')",
         {"stage.agents", "agent3."},
         [&] {
             EnemyAgent* e = dynamic_cast<EnemyAgent*>(stage_->agents[3]);
             ASSERT_NE(e, nullptr);
             EXPECT_EQ(e->slot, 3);
             EXPECT_EQ(app_->resetClock.load(), 0);
             // The loader has to have ended before the second call with the same arguments, as
             // that call completes the load.
             ReapLoaders(e);
             Run("InitEnemyThread(3, 'Imp')");
             EXPECT_EQ(e->loaded, 1) << "the second call finishes the load";
             EXPECT_EQ(app_->resetClock.load(), 0);
         }},
        {"InitEnemyThreadEx",
         [&] { S().killed[4] = 1; },
         "InitEnemyThreadEx(4, 'Imp', 0) InitEnemyThreadEx(5, 'Imp', 3)",
         {"stage.agents", "agent5."},
         [&] {
             // killed[4] is set, so the call for slot 4 leaves it empty, while the one for slot 5
             // makes an enemy and stores its last argument, 3, as the area.
             EXPECT_EQ(stage_->agents[4], nullptr) << "beaten before";
             EnemyAgent* e = dynamic_cast<EnemyAgent*>(stage_->agents[5]);
             ASSERT_NE(e, nullptr);
             EXPECT_EQ(e->area, 3);
             // Waits although nothing after it needs the model, so that no loader is still at work
             // on this agent when the next Reset releases it.
             ReapLoaders(e);
             EXPECT_EQ(app_->resetClock.load(), 0);
         }},
        {"DeleteEnemy",
         [] {},
         "DeleteEnemy(1)",
         {"agent1.removeRequest"},
         [&] { EXPECT_EQ(enemy_->removeRequest, 1); }},
        {"GetPos", [] {}, "x, y, z = GetPos(0) e = GetPos(9)", none,
         [&] {
             EXPECT_EQ(Number("x"), 1);
             EXPECT_EQ(Number("y"), 2);
             EXPECT_EQ(Number("z"), 3);
             // Slot 9 holds no agent, and the call still has to return without a script error.
             EXPECT_EQ(Number("e"), 0);
         }},
        {"SetPos",
         [] {},
         "SetPos(1, 4, -5, 6.5)",
         {"agent1.pos"},
         [&] {
             EXPECT_EQ(enemy_->pos[0], 4);
             EXPECT_EQ(enemy_->pos[1], -5);
             EXPECT_EQ(enemy_->pos[2], 6.5f);
         }},
        {"SetDestPos",
         [] {},
         "SetDestPos(1, -4, 5, 0.25)",
         {"agent1.destPos"},
         [&] {
             EXPECT_EQ(enemy_->destPos[0], -4);
             EXPECT_EQ(enemy_->destPos[1], 5);
             EXPECT_EQ(enemy_->destPos[2], 0.25f);
         }},
        {"SetRot",
         [] {},
         "SetRot(1, 0, 30) SetRot(1, 2, 30) SetRot(1, 1, 90)",
         {"agent1.ypr", "agent1.destYpr"},
         [&] {
             // Of the three calls just the one with 1 as second argument counts, and it writes
             // element 0: 90 * 0.01745328 = 1.5707952. The factor is a shortened pi / 180, and an
             // exact half pi, 1.5707963, would lie outside the few float steps EXPECT_FLOAT_EQ
             // allows. The 30 degrees sent for 0 and 2 must leave no trace, so elements 1 and 2
             // keep the values from Reset.
             EXPECT_FLOAT_EQ(enemy_->ypr[0], 1.5707952f);
             EXPECT_FLOAT_EQ(enemy_->destYpr[0], 1.5707952f);
             EXPECT_EQ(enemy_->ypr[1], 0.5f);
             EXPECT_EQ(enemy_->ypr[2], 0.6f);
             EXPECT_EQ(enemy_->destYpr[1], 0.8f);
         }},
        {"SetDestRot",
         [] {},
         "SetDestRot(1, 0, 30) SetDestRot(1, 1, -45)",
         {"agent1.destYpr"},
         [&] {
             // Same conversion as in SetRot, with the sign kept: -45 * 0.01745328 = -0.7853976.
             EXPECT_FLOAT_EQ(enemy_->destYpr[0], -0.7853976f);
             EXPECT_EQ(enemy_->destYpr[1], 0.8f);
             EXPECT_EQ(enemy_->ypr[0], 0.4f) << "the current rotation stays";
         }},
        {"ResetPitch",
         [] {},
         "ResetPitch(1)",
         {"agent1.ypr", "agent1.destYpr"},
         [&] {
             // Element 1 is cleared in both the current and the wanted rotation; with the wanted
             // one left at 0.8 the agent would still have somewhere to turn to.
             EXPECT_EQ(enemy_->ypr[1], 0);
             EXPECT_EQ(enemy_->destYpr[1], 0);
             EXPECT_EQ(enemy_->ypr[0], 0.4f);
             EXPECT_EQ(enemy_->destYpr[2], 0.9f);
         }},
        {"SetState",
         [&] { stage_->state = kStagePlay; },
         "SetState(0, 7)",
         {"agent0.mainState", "agent0.mainCounter"},
         [&] {
             // While the stage is in kStagePlay the heroine's mainState and mainCounter are
             // written, and her state stays 3. The next row sends the same call in the event state
             // and gets state and counter instead.
             EXPECT_EQ(heroine_->mainState, 7);
             EXPECT_EQ(heroine_->mainCounter, 0);
         }},
        {"SetState",
         [] {},
         "SetState(0, 7) SetState(1, 6)",
         {"agent0.state", "agent0.counter", "agent1.state", "agent1.counter"},
         [&] {
             EXPECT_EQ(heroine_->state, 7);
             // The counter starts again from 0 with the new state, from 4 here and from 9 for the
             // enemy. A script that wants another count therefore has to call SetCounter after
             // SetState.
             EXPECT_EQ(heroine_->counter, 0);
             EXPECT_EQ(enemy_->state, 6);
             EXPECT_EQ(enemy_->counter, 0);
         }},
        {"SetCounter",
         [&] { stage_->state = kStagePlay; },
         "SetCounter(0, 12)",
         {"agent0.mainCounter"},
         [&] { EXPECT_EQ(heroine_->mainCounter, 12); }},
        {"SetCounter",
         [] {},
         "SetCounter(0, 13) SetCounter(1, -2)",
         {"agent0.counter", "agent1.counter"},
         [&] {
             EXPECT_EQ(heroine_->counter, 13);
             EXPECT_EQ(enemy_->counter, -2);
         }},
        {"Command", [] {}, "Command(1, 'jump')", none, [] {}},
        {"BGM", [] {}, "BGM('Piece')", none,
         [&] {
             EXPECT_TRUE(MusicPlaying());
             EXPECT_EQ(app_->resetClock.load(), 1);
         }},
        {"Darkness",
         [] {},
         "Darkness(-0.5)",
         {"stage.darkness"},
         [&] { EXPECT_EQ(stage_->darkness, -0.5f); }},
        {"Mode",
         [] {},
         "Mode(0)",
         {"stage.state", "stage.counter"},
         [&] {
             // Reset left the stage in kStageEvent with the counter at 11, so both writes are
             // visible.
             EXPECT_EQ(stage_->state, kStagePlay);
             EXPECT_EQ(stage_->counter, 0);
         }},
        {"CameraLookAt",
         [] {},
         "CameraLookAt(1.5, -2, 3)",
         {"stage.cameraTargetDest"},
         [&] {
             EXPECT_EQ(stage_->cameraTargetDest[0], 1.5f);
             EXPECT_EQ(stage_->cameraTargetDest[1], -2);
             EXPECT_EQ(stage_->cameraTargetDest[2], 3);
         }},
        {"CameraYPR",
         [] {},
         "CameraYPR(90, -45, 180)",
         {"stage.cameraYaw", "stage.cameraPitch", "stage.cameraRoll"},
         [&] {
             // The camera works with 3.14159 as pi: 90 degrees give 3.14159 / 2 = 1.570795, -45
             // give -0.7853975 and 180 give 3.14159 itself, which a more exact pi would miss by
             // more than the comparison allows.
             EXPECT_FLOAT_EQ(stage_->cameraYaw, 1.570795f);
             EXPECT_FLOAT_EQ(stage_->cameraPitch, -0.7853975f);
             EXPECT_FLOAT_EQ(stage_->cameraRoll, 3.14159f);
         }},
        {"CameraDist",
         [] {},
         "CameraDist(7.5)",
         {"stage.cameraDist"},
         [&] { EXPECT_EQ(stage_->cameraDist, 7.5f); }},
        {"CameraCoefficient",
         [] {},
         "CameraCoefficient(0.25)",
         {"stage.cameraCoefficient"},
         [&] { EXPECT_EQ(stage_->cameraCoefficient, 0.25f); }},
        {"ClearText",
         [&] {
             std::snprintf(stage_->textSource, kTextSize, "abc");
             std::snprintf(stage_->textShown, kTextSize, "ab");
             // The cursor points into textSource itself, so going back to the start means being
             // equal to the buffer's address, as the check asks.
             stage_->textCursor = stage_->textSource + 2;
             stage_->textWait = 3.5;
             stage_->textState = 2;
             stage_->textConfirmed = 1;
         },
         "ClearText()",
         {"stage.textSource", "stage.textShown", "stage.textCursor", "stage.textWait", "stage.textState",
          "stage.textConfirmed"},
         [&] {
             EXPECT_STREQ(stage_->textSource, "");
             EXPECT_STREQ(stage_->textShown, "");
             EXPECT_EQ(stage_->textCursor, stage_->textSource);
             EXPECT_EQ(stage_->textWait, 0);
             EXPECT_EQ(stage_->textState, 0) << "the window closes";
             EXPECT_EQ(stage_->textConfirmed, 0);
         }},
        {"Text",
         [&] {
             // Leftovers of an earlier text: two letters shown, a cursor in the middle, a wait and
             // a confirmation. A new text has to clear them all, or it would begin half shown or
             // already confirmed.
             std::snprintf(stage_->textShown, kTextSize, "ab");
             stage_->textCursor = stage_->textSource + 2;
             stage_->textWait = 3.5;
             stage_->textConfirmed = 1;
         },
         "Text('Hello')",
         {"stage.textSource", "stage.textShown", "stage.textCursor", "stage.textWait", "stage.textState",
          "stage.textConfirmed"},
         [&] {
             EXPECT_STREQ(stage_->textSource, "Hello");
             EXPECT_STREQ(stage_->textShown, "");
             EXPECT_EQ(stage_->textCursor, stage_->textSource);
             EXPECT_EQ(stage_->textWait, 0);
             EXPECT_EQ(stage_->textState, 1);
             EXPECT_EQ(stage_->textConfirmed, 0);
         }},
        {"WaitText", [&] { stage_->textConfirmed = 1; }, "c = WaitText()", none,
         [&] { EXPECT_EQ(Number("c"), 1); }},
        {"SetBoss",
         [] {},
         "SetBoss(1)",
         {"stage.bossSet", "stage.bossMaxLife", "stage.bossActive", "agent1."},
         [&] {
             // Bosses are kept as bits by agent slot: slot 1 gives 1 << 1 = 2. The maximum life,
             // 60, is the enemy's own.
             EXPECT_EQ(stage_->bossSet[0], 2u);
             EXPECT_EQ(stage_->bossMaxLife, 60);
             EXPECT_EQ(stage_->bossActive, 1);
         }},
        {"PostEffect", [] {}, "PostEffect(1, 2)", none, [] {}},
        {"LoadSE2D",
         [] {},
         "LoadSE2D(3, 'Hum')",
         {"stage.eventSounds"},
         [&] {
             EXPECT_NE(stage_->eventSounds[3], nullptr);
             EXPECT_EQ(app_->resetClock.load(), 1);
         }},
        {"PlaySE2D", [&] { Run("LoadSE2D(4, 'Hum')"); }, "PlaySE2D(4, 127, 64, 0)", none,
         [&] {
             // Stops the row here if the preparation loaded nothing, since the next lines use the
             // buffer. The script's last argument, 0, means no loop; the PlaySESYS row passes 1
             // and expects a loop.
             ASSERT_NE(stage_->eventSounds[4], nullptr);
             EXPECT_TRUE(stage_->eventSounds[4]->IsPlaying());
             EXPECT_FALSE(stage_->eventSounds[4]->IsLooping());
         }},
        {"PlaySESYS", [] {}, "PlaySESYS(3, 100, 64, 1)", none,
         [&] {
             EXPECT_TRUE(app_->systemSE[kSystemSlot]->IsPlaying());
             EXPECT_TRUE(app_->systemSE[kSystemSlot]->IsLooping());
         }},
        {"StopSE",
         [&] {
             // Started in a loop and moved off the beginning, so that the check can see both that
             // the sound stopped and that it went back to position 0.
             stage_->stageSounds[kStageSlot]->Play(true);
             stage_->stageSounds[kStageSlot]->SetCurrentPosition(1000);
         },
         "StopSE(2)", none,
         [&] {
             // Starts at 1, so the 0 expected below has to come from the buffer.
             uint32_t position = 1;
             EXPECT_FALSE(stage_->stageSounds[kStageSlot]->IsPlaying());
             ASSERT_TRUE(stage_->stageSounds[kStageSlot]->GetCurrentPosition(&position));
             EXPECT_EQ(position, 0u);
         }},
        {"Chapter", [] {}, "Chapter(3)", none, [] {}},
        {"ChapterView", [] {}, "ChapterView(3)", none, [] {}},
        {"ResetBoss",
         [&] {
             // A second enemy with a different maximum life. After both SetBoss calls the bits are
             // 2 + 4 = 6; taking out boss 1 leaves 4 and the second enemy's life of 25.
             Place<EnemyAgent>(2)->maxLife = 25;
             Run("SetBoss(1) SetBoss(2)");
             stage_->shownBossLife = 70;
         },
         "ResetBoss(1)",
         {"stage.bossSet", "stage.bossMaxLife"},
         [&] {
             EXPECT_EQ(stage_->bossSet[0], 4u);
             EXPECT_EQ(stage_->bossMaxLife, 25);
             EXPECT_EQ(stage_->bossActive, 1);
             // The shown life stays as it is while a boss is left, and is cleared with the last
             // one, as the second call below shows.
             EXPECT_EQ(stage_->shownBossLife, 70);
             Run("ResetBoss(2)");
             EXPECT_EQ(stage_->bossActive, 0);
             EXPECT_EQ(stage_->shownBossLife, 0);
             EXPECT_EQ(stage_->bossMaxLife, 0);
         }},
        {"ResetAllBoss",
         [&] {
             // The boss is in slot 1 and the script passes 5, yet everything is cleared: the
             // argument does not pick a boss.
             Run("SetBoss(1)");
             stage_->shownBossLife = 30;
         },
         "ResetAllBoss(5)",
         {"stage.bossSet", "stage.bossMaxLife", "stage.bossActive", "stage.shownBossLife"},
         [&] {
             EXPECT_EQ(stage_->bossSet[0], 0u);
             EXPECT_EQ(stage_->bossActive, 0);
             EXPECT_EQ(stage_->shownBossLife, 0);
             EXPECT_EQ(stage_->bossMaxLife, 0);
         }},
        {"EndBossEvent",
         [] {},
         "EndBossEvent(12)",
         {"stage.endBossEvent"},
         [&] { EXPECT_EQ(stage_->endBossEvent, 12); }},
        {"SetFlag",
         [&] { S().flags[1] = 1u; },
         "SetFlag(37, 1) SetFlag(32, 0)",
         {"status.bytes", "status.flags"},
         [&] { EXPECT_EQ(S().flags[1], 1u << 5); }},
        {"GetFlag", [&] { S().flags[1] = 1u << 5; }, "a = GetFlag(37) b = GetFlag(36)", none,
         [&] {
             // Flags are packed 32 to a word: 37 = 32 + 5 is bit 5 of flags[1], the bit the
             // preparation sets. 36 is the bit next to it and has to read 0.
             EXPECT_EQ(Number("a"), 1);
             EXPECT_EQ(Number("b"), 0);
         }},
        {"SetWeaponFlag",
         [&] { S().weaponsOwned = 1; },
         "SetWeaponFlag(5, 1) SetWeaponFlag(0, 0)",
         {"status.bytes", "status.weaponsOwned"},
         [&] { EXPECT_EQ(S().weaponsOwned, 0x20u); }},
        {"SetBootsFlag",
         [&] { S().bootsOwned = 2; },
         "SetBootsFlag(6, 1) SetBootsFlag(1, 0)",
         {"status.bytes", "status.bootsOwned"},
         [&] { EXPECT_EQ(S().bootsOwned, 0x40u); }},
        {"MoveMapMesh", [] {},
         "MoveMapMesh(1, 0, 0, 'gate', 1, -2, 0.5) MoveMapMesh(0, 0, 0, 'gate', 9, 9, 9)", none,
         [&] {
             // Just the call for cell (1, 0, 0) reaches this block; the one with three nines names
             // the empty cell and must change nothing.
             ASSERT_EQ(block_->numMeshes, 1);
             EXPECT_EQ(block_->meshes[0].offset[0], 1);
             EXPECT_EQ(block_->meshes[0].offset[1], -2);
             EXPECT_EQ(block_->meshes[0].offset[2], 0.5f);
             // Sends the same amounts with opposite signs, because Reset does not rebuild the map
             // and the move would outlast this row.
             Run("MoveMapMesh(1, 0, 0, 'gate', -1, 2, -0.5)");
         }},
        {"MoveMapPhyObj", [] {}, "MoveMapPhyObj(1, 0, 0, 'lever', 2, 0, -1)", none,
         [&] {
             // A kinematic body takes up its new place during a simulation step, so without this
             // step the old position would be read.
             app_->physics->scene->Simulate(1.0f / 60);
             phys::Vec3 p = block_->phyobjs[0]->actor->GlobalPosition();
             EXPECT_NEAR(p.x, 2, 1e-4);
             EXPECT_NEAR(p.y, 0, 1e-4);
             EXPECT_NEAR(p.z, -1, 1e-4);
             // Sent back the same way, with a step of its own so that the return is carried out
             // too.
             Run("MoveMapPhyObj(1, 0, 0, 'lever', -2, 0, 1)");
             app_->physics->scene->Simulate(1.0f / 60);
         }},
        {"SetBossName",
         [] {},
         "SetBossName('Warden')",
         {"stage.bossName"},
         [&] { EXPECT_STREQ(stage_->bossName, "Warden"); }},
        {"StageClear",
         [&] { stage_->resultCounter = 5; },
         "StageClear()",
         {"stage.resultState", "stage.resultCounter", "stage.state"},
         [&] {
             EXPECT_EQ(stage_->resultState, 1);
             EXPECT_EQ(stage_->resultCounter, 0);
             EXPECT_EQ(stage_->state, kStageClear);
         }},
        {"SetHP", [] {}, "SetHP(0, 5)", none, [] {}},
        {"SetMaxHP", [] {}, "SetMaxHP(0, 5)", none, [] {}},
        {"PlusMaxMP",
         [&] { S().etherMaxItems = 2; },
         "PlusMaxMP(9)",
         {"agent0.maxEther", "agent0.ether", "status.bytes", "status.maxEther", "status.etherMaxItems"},
         [&] {
             // The maximum goes from 40 to 55, a fixed 15 more whatever the argument: adding the 9
             // would give 49. The current ether, 10 before, is filled up to the new maximum.
             EXPECT_EQ(heroine_->maxEther, 55);
             EXPECT_EQ(heroine_->ether, 55);
             EXPECT_EQ(S().maxEther, 55);
             EXPECT_EQ(S().etherMaxItems, 3);
         }},
        {"PlusDrink",
         [&] { S().drinks = 2; },
         "PlusDrink(3)",
         {"status.bytes", "status.drinks", "status.drinksKnown"},
         [&] {
             // Adds to what is there, 2 + 3 = 5, and marks the item as known.
             EXPECT_EQ(S().drinks, 5);
             EXPECT_EQ(S().drinksKnown, 1);
         }},
        {"PlusDrinkEx",
         [&] { S().drinksEx = 4; },
         "PlusDrinkEx(-1)",
         {"status.bytes", "status.drinksEx", "status.drinksExKnown"},
         [&] {
             // A negative count takes items away, 4 - 1 = 3, and the item is marked as known all
             // the same.
             EXPECT_EQ(S().drinksEx, 3);
             EXPECT_EQ(S().drinksExKnown, 1);
         }},
        {"PlusDrinkMP",
         [&] { S().etherRefills = 1; },
         "PlusDrinkMP(2)",
         {"status.bytes", "status.etherRefills", "status.etherRefillsKnown"},
         [&] {
             EXPECT_EQ(S().etherRefills, 3);
             EXPECT_EQ(S().etherRefillsKnown, 1);
         }},
        {"SetDeadEvent",
         [] {},
         "SetDeadEvent(1, 14)",
         {"agent1.deadEvent"},
         [&] { EXPECT_EQ(enemy_->deadEvent, 14); }},
        {"MuteBGM",
         [&] { Run("BGM('Piece')"); },
         "MuteBGM(1)",
         {"stage.bgmMuted"},
         [&] {
             EXPECT_EQ(stage_->bgmMuted, 1);
             EXPECT_FALSE(MusicPlaying());
             // Shows that the music comes back, and leaves the stage unmuted, which Reset would
             // not do for the next rows.
             Run("MuteBGM(0)");
             EXPECT_TRUE(MusicPlaying());
         }},
        {"SetVoice",
         [] {},
         "SetVoice(1, 4, 'A')",
         {"agent1.voiceBuffer"},
         [&] {
             EXPECT_NE(enemy_->voiceBuffer[4], nullptr);
             EXPECT_EQ(app_->resetClock.load(), 1);
         }},
        {"Voice", [&] { Run("SetVoice(1, 4, 'A') SetVoice(1, 2, 'A') Voice(1, 2)"); }, "Voice(1, 4)", none,
         [&] {
             // Buffer 2 was started by the preparation. One agent speaks with one voice at a time,
             // so starting buffer 4 has to stop it.
             EXPECT_FALSE(enemy_->voiceBuffer[2]->IsPlaying());
             EXPECT_TRUE(enemy_->voiceBuffer[4]->IsPlaying());
             EXPECT_EQ(app_->sound->voice, enemy_->voiceBuffer[4]);
         }},
        {"StopVoice", [&] { Run("SetVoice(1, 4, 'A') Voice(1, 4)"); }, "StopVoice(1, 0)", none,
         [&] { EXPECT_FALSE(enemy_->voiceBuffer[4]->IsPlaying()); }},
        {"StageLogo", [] {}, "StageLogo(3)", {"stage.logo"}, [&] { EXPECT_EQ(stage_->logo, 3072); }},
        {"GetContinueFlag", [] {}, "p = GetContinueFlag()", none, [&] { EXPECT_EQ(Number("p"), 6); }},
        {"SetContinuePoint",
         [] {},
         "SetContinuePoint(1, 9)",
         {"agent1.continuePoint"},
         [&] { EXPECT_EQ(enemy_->continuePoint, 9); }},
        {"SaveFile",
         [&] {
             InitCharacter(1, &S());
             // Set again after InitCharacter, so that the save is made for chapter 2 whatever that
             // call put in the status.
             S().chapter = kChapter;
         },
         "r = SaveFile(4)",
         {"status.bytes", "status.life", "status.ether", "status.savedGauge", "status.continuePoint",
          "status.savedMapWidth", "status.savedMapDepth", "status.savedMapHeight", "status.savedMap"},
         [&] {
             EXPECT_EQ(Number("r"), 1);
             // Life, ether and gauge are copied from the living heroine into the status before it
             // is written: 50, 10 and 345 are the values Reset gave her.
             EXPECT_EQ(S().life, 50);
             EXPECT_EQ(S().ether, 10);
             EXPECT_EQ(S().savedGauge, 345);
             EXPECT_EQ(S().savedMapWidth, 2);
             ASSERT_NE(S().savedMap, nullptr);
             EXPECT_EQ(S().savedMap[0], 1);
             EXPECT_EQ(app_->resetClock.load(), 1);
             PlayerStatus loaded;
             // Reads the file back into a fresh status, so these values come from the disk. The
             // continue point is the script's 4 and no longer the 6 from Reset.
             ASSERT_EQ(LoadContinue(&loaded, 0), 1);
             EXPECT_EQ(loaded.continuePoint, 4);
             EXPECT_EQ(loaded.savedGauge, 345);
         }},
        {"GetNowCharacter", [] {}, "h = GetNowCharacter()", none, [&] { EXPECT_EQ(Number("h"), 1); }},
        {"SetDeadFlag",
         [&] { S().flags[1] = 1u << 8; },
         "SetDeadFlag(1, 40)",
         {"agent1.deadFlag", "agent1.removeRequest"},
         [&] {
             // Flag 40 = 32 + 8 is bit 8 of flags[1], which the preparation has already set. An
             // enemy whose flag is set counts as beaten, so it is asked to leave at once.
             EXPECT_EQ(enemy_->deadFlag, 40);
             EXPECT_EQ(enemy_->removeRequest, 1);
         }},
        {"BGMCalm",
         [] {},
         "BGMCalm(1)",
         {"sound.calm", "sound.duckCounter"},
         [&] {
             EXPECT_EQ(app_->sound->calm.load(), 1);
             EXPECT_EQ(app_->sound->duckCounter.load(), -1);
             // Checks the way back as well and leaves the calm off for the rows that follow, as
             // Reset does not touch the sound object.
             Run("BGMCalm(0)");
             EXPECT_EQ(app_->sound->calm.load(), 0);
             EXPECT_EQ(app_->sound->duckCounter.load(), 6);
         }},
        {"SetMapLuminance",
         [] {},
         "SetMapLuminance(0.9, 0.2)",
         {"map.maxLuminance", "map.minLuminance"},
         [&] {
             EXPECT_EQ(stage_->map->maxLuminance, 0.9f);
             EXPECT_EQ(stage_->map->minLuminance, 0.2f);
         }},
        {"SetMapSaturation",
         [] {},
         "SetMapSaturation(0.4)",
         {"map.saturation"},
         [&] { EXPECT_EQ(stage_->map->saturation, 0.4f); }},
        {"SetMapShadow",
         [] {},
         "SetMapShadow(0.3, 0.6)",
         {"map.lambertShadow", "map.toonShadow"},
         [&] {
             EXPECT_EQ(stage_->map->lambertShadow, 0.3f);
             EXPECT_EQ(stage_->map->toonShadow, 0.6f);
         }},
        {"SetMapFogParam",
         [] {},
         "SetMapFogParam(10, 80, -2, 5)",
         {"graphics.fogParam"},
         [&] {
             const float* fog = app_->graphics->fogParam;
             EXPECT_EQ(fog[0], 10);
             EXPECT_EQ(fog[1], 80);
             EXPECT_EQ(fog[2], -2);
             EXPECT_EQ(fog[3], 5);
         }},
        {"SetMapWindRand",
         [] {},
         "SetMapWindRand(0.7)",
         {"map.windRand"},
         [&] { EXPECT_EQ(stage_->map->windRand, 0.7f); }},
        {"SetMaxItemFlag",
         [] {},
         "SetMaxItemFlag(12)",
         {"status.bytes", "status.itemsTotal"},
         [&] {
             // Totals are kept by chapter: the write goes to entry 2, the entry before it stays 0,
             // and the count of items found is left alone.
             EXPECT_EQ(S().itemsTotal[kChapter], 12);
             EXPECT_EQ(S().itemsTotal[kChapter - 1], 0);
             EXPECT_EQ(S().itemsFound[kChapter], 0);
         }},
        {"AddItemFlag",
         [&] { S().itemsFound[kChapter] = 4; },
         "AddItemFlag()",
         {"status.bytes", "status.itemsFound"},
         [&] {
             EXPECT_EQ(S().itemsFound[kChapter], 5);
             EXPECT_EQ(S().itemsFound[kChapter - 1], 0);
             EXPECT_EQ(S().itemsTotal[kChapter], 0);
         }},
        {"GetDifficulty", [] {}, "d = GetDifficulty()", none, [&] { EXPECT_EQ(Number("d"), 2); }},
        {"RipSync",
         [] {},
         "RipSync(1, 'aoi')",
         {"agent1.lipText", "agent1.lipPos"},
         [&] {
             EXPECT_STREQ(enemy_->lipText, "aoi");
             EXPECT_EQ(enemy_->lipPos, 0);
         }},
        {"StopRipSync",
         [] {},
         "StopRipSync(1)",
         {"agent1.lipText", "agent1.lipPos"},
         [&] {
             // Stopping does not empty the text but puts a short closing one in its place, read
             // from the start.
             EXPECT_STREQ(enemy_->lipText, "n ");
             EXPECT_EQ(enemy_->lipPos, 0);
         }},
        {"AllowEventSkip",
         [&] { S().seenEvents[0] = 1u << 5; },
         "AllowEventSkip(4) AllowEventSkip(5)",
         {"stage.skipShown"},
         [&] {
             // Event 5 is bit 5 of seenEvents[0] and counts as seen, event 4 does not. The hint is
             // shown, but the skip itself needs a button as well.
             EXPECT_EQ(stage_->skipShown, 1);
             EXPECT_EQ(stage_->eventSkip, 0) << "no button held";
         }},
        {"DisableEventSkip",
         [&] {
             stage_->eventSkip = 1;
             stage_->skipShown = 1;
         },
         "DisableEventSkip()",
         {"stage.eventSkip", "stage.skipShown"},
         [&] {
             EXPECT_EQ(stage_->eventSkip, 0);
             EXPECT_EQ(stage_->skipShown, 0);
         }},
        {"SetEventSkip",
         [] {},
         "SetEventSkip(33)",
         {"status.bytes", "status.seenEvents"},
         [&] {
             EXPECT_EQ(S().seenEvents[0], 0u);
             // Event 33 = 32 + 1 is bit 1 of the second word, hence 2.
             EXPECT_EQ(S().seenEvents[1], 2u);
             PlayerStatus records;
             // The mark has to be on disk at once, so it is read back into a separate status and
             // not from the one in memory.
             ASSERT_EQ(LoadGlobal(&records), 1);
             EXPECT_EQ(records.seenEvents[1], 2u);
         }},
        {"MonsterExist", [&] { enemy_->loaded = 0; },
         "a = MonsterExist(0) b = MonsterExist(1) c = MonsterExist(7)", none,
         [&] {
             // Slot 0 holds the loaded heroine, slot 1 an enemy whose loaded flag the row cleared,
             // and slot 7 nobody, so being in a slot is not enough to exist.
             EXPECT_EQ(Number("a"), 1);
             EXPECT_EQ(Number("b"), 0) << "not loaded";
             EXPECT_EQ(Number("c"), 0);
         }},
    };
    // Reset and Run are protected members of the fixture, so they are passed as callbacks. The
    // lambdas hold references to locals of this test, which is fine as long as the rows are run
    // before this call returns.
    RunScriptRows(
        *app_, rows, kEventFunctions, kEventFunctionCount, [&] { Reset(); },
        [&](const std::string& code) { Run(code); });
}

}  // namespace
