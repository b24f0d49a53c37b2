// The stage event script: creation outcomes, the 75 functions' effects on the stage, its
// agents and the run, the files they write, and every function under hostile arguments.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptReach.h"
#include "agent/AgentFixture.h"
#include "engine/Config.h"
#include "engine/ScriptState.h"
#include "engine/input/Input.h"
#include "engine/model/C3DModel.h"
#include "platform/input/VirtualJoypad.h"
#include "stage/SaveFiles.h"
#include "stage/script/EventScript.h"
#include "stage/script/HostFunctions.h"

namespace {

// Runs short Lua snippets against a stage, its agents and the App that AgentFixture provides, in a
// fresh state that holds the event functions. A snippet goes in through Run, which asks for no
// results, so a test reads the script's answer from a global with Number, from the stage and
// player status directly, or from a written file with UserFile. The state lives for one test, so
// globals left by one Run are still there for the next Run of the same test.
class EventFunctions : public AgentFixture {
protected:
    void SetUp() override {
        AgentFixture::SetUp();
        L_ = NewScriptState();
        RegisterHostFunctions(L_, kEventFunctions, kEventFunctionCount);
    }
    void TearDown() override {
        // The script state goes first, in the reverse order of SetUp, while the stage and App its
        // functions work on still exist.
        lua_close(L_);
        AgentFixture::TearDown();
    }
    // A failed assertion here returns from Run alone: the failure is recorded and the calling test
    // goes on with its next line. Loading and running are asserted apart, so a snippet with a
    // typing error fails at the first and a raised error at the second, with Lua's message.
    void Run(const std::string& code) {
        ASSERT_EQ(luaL_loadbuffer(L_, code.data(), code.size(), "event"), 0);
        ASSERT_EQ(lua_pcall(L_, 0, 0, 0), 0) << lua_tostring(L_, -1);
        lua_settop(L_, 0);
    }
    // lua_tonumber gives 0 for nil and for values that are no number, so a global the script never
    // set reads as 0 too.
    double Number(const char* global) {
        lua_getglobal(L_, global);
        double value = lua_tonumber(L_, -1);
        lua_pop(L_, 1);
        return value;
    }
    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::string UserFile(const char* name) {
        std::ifstream in(temp_.File("Tessivar/Quellmoor/") + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    lua_State* L_ = nullptr;
};

// Collects the string keys of the globals table. Each round lua_next replaces the key on the stack
// with the next key and its value.
std::set<std::string> GlobalNames(lua_State* L) {
    std::set<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX)) {
        // The type is checked first because lua_tostring turns a number key into a string in
        // place, and lua_next would then look for a key the table does not have.
        if (lua_type(L, -2) == LUA_TSTRING)
            names.insert(lua_tostring(L, -2));
        // Removes the value and leaves the key, from which lua_next continues.
        lua_pop(L, 1);
    }
    return names;
}

TEST_F(EventFunctions, CreationLogsEachFailureAndAGoodStateHasTheLibrariesAndThe75) {
    PackWriter w;
    w.Add("Chapter\\1\\Good.lua", "function ev_Load(step) return 1, 0 end\n");
    w.Add("Chapter\\1\\Syntax.lua", "function ev_Load( end");
    // Calls a host function while the chunk itself runs. That must fail the creation, and slot 0
    // is checked afterwards to show that no heroine appeared.
    w.Add("Chapter\\1\\TopLevel.lua", "Init(0)\n");
    // The signature of a precompiled chunk. The length 6 is passed because the last byte is zero
    // and would otherwise end the string at 5.
    w.Add("Chapter\\1\\Binary.lua", std::string("\x1bLua\x51\x00", 6) + std::string(40, '\0'));
    Mount(w);
    struct Case {
        const char* path;
        const char* line;
    } failures[] = {
        {"Chapter\\1\\Syntax.lua", "Syntax Error : Chapter\\1\\Syntax.lua"},
        {"Chapter\\1\\TopLevel.lua", "Cannot Run : Chapter\\1\\TopLevel.lua"},
        {"Chapter\\1\\Missing.lua", "File Error : Chapter\\1\\Missing.lua"},
        {"Chapter\\1\\Binary.lua", "Syntax Error : Chapter\\1\\Binary.lua"},
    };
    for (const Case& c : failures) {
        EXPECT_EQ(CreateEventScript(c.path), nullptr) << c.path;
        // The log is searched as a whole, which works because each expected line carries its own
        // path and cannot be matched by another case.
        EXPECT_NE(LogText().find(c.line), std::string::npos) << c.line;
    }
    EXPECT_EQ(stage_->agents[0], nullptr) << "the top-level Init never ran";

    lua_State* good = CreateEventScript("Chapter\\1\\Good.lua");
    ASSERT_NE(good, nullptr);
    lua_State* plain = NewScriptState();
    // The library names come from a plain state instead of a written list. Adding the table's
    // names and the script's own ev_Load gives the exact set, so a missing global and an extra one
    // both fail the comparison.
    std::set<std::string> expected = GlobalNames(plain);
    lua_close(plain);
    std::set<std::string> names;
    for (const HostFunction& f : kEventFunctions) names.insert(f.name);
    // A set drops repeats, so this counts distinct names and not rows.
    EXPECT_EQ(names.size(), 75u);
    expected.insert(names.begin(), names.end());
    expected.insert("ev_Load");
    EXPECT_EQ(GlobalNames(good), expected);
    lua_close(good);
    EXPECT_STREQ(kEventFunctions[0].name, "Init");
    EXPECT_STREQ(kEventFunctions[74].name, "MonsterExist");
}

// Compares function pointers, which shows whether two rows run the same code without calling
// either of them.
TEST_F(EventFunctions, SharedAndDoNothingRowsAreOneFunctionEach) {
    auto find = [](const HostFunction* table, size_t n, const char* name) -> lua_CFunction {
        for (size_t k = 0; k < n; ++k)
            if (std::strcmp(table[k].name, name) == 0)
                return table[k].function;
        return nullptr;
    };
    for (const char* shared : {"SetFlag", "GetFlag", "GetDifficulty"})
        EXPECT_EQ(find(kEventFunctions, kEventFunctionCount, shared),
                  find(kAgentFunctions, kAgentFunctionCount, shared))
            << shared;
    // These names stand in the agents' table as well, but there they must lead to a different
    // function, so one table's row cannot be replaced by the other's.
    for (const char* own :
         {"GetPos", "ResetPitch", "SetVoice", "Voice", "GetContinueFlag", "SaveFile", "SetHP"})
        EXPECT_NE(find(kEventFunctions, kEventFunctionCount, own),
                  find(kAgentFunctions, kAgentFunctionCount, own))
            << own;
    // PostEffect supplies the pointer of the do-nothing function that the four names below must
    // share.
    lua_CFunction nothing = find(kEventFunctions, kEventFunctionCount, "PostEffect");
    for (const char* same : {"Chapter", "ChapterView", "SetHP", "SetMaxHP"})
        EXPECT_EQ(find(kEventFunctions, kEventFunctionCount, same), nothing) << same;
}

// Each case places its agents, runs one snippet in the given stage mode and checks the outcome.
// The loop at the end rebuilds the agents and the player status between cases, so their order does
// not matter.
TEST_F(EventFunctions, SnippetsChangeTheStageAndItsAgents) {
    struct Case {
        const char* what;
        int32_t mode;
        std::function<void()> place;
        const char* code;
        std::function<void()> check;
    };
    // The lambdas capture these by reference because they are filled when a case's place runs,
    // after the table is built. The loop deletes the agents before each case, so a check may use
    // only those its own place has made.
    PlayerAgent* heroine = nullptr;
    EnemyAgent* enemy = nullptr;
    auto both = [&] {
        heroine = Place<PlayerAgent>(0);
        enemy = Place<EnemyAgent>(1);
    };
    auto enemyFirst = [&] { enemy = Place<EnemyAgent>(0); };
    // 90 degrees times the factor 0.01745328 is about 1.5708 radians.
    const float yaw = 90 * 0.01745328f;
    std::vector<Case> cases = {
        {"SetRot axis 0", kStagePlay, both, "SetRot(1, 0, 90)", [&] { EXPECT_EQ(enemy->ypr[0], 0); }},
        {"SetRot axis 1", kStagePlay, both, "SetRot(1, 1, 90)",
         [&] {
             // The script's axis 1 is element 0 of ypr, and the destination angle is set along
             // with the current one. Axis 0 leaves that element at 0.
             EXPECT_FLOAT_EQ(enemy->ypr[0], yaw);
             EXPECT_FLOAT_EQ(enemy->destYpr[0], yaw);
         }},
        {"SetRot axis 2", kStagePlay, both, "SetRot(1, 2, 90)",
         [&] { EXPECT_EQ(enemy->ypr[0] + enemy->ypr[1] + enemy->ypr[2], 0); }},
        {"SetState of the heroine in play", kStagePlay, both, "SetCounter(0, 4) SetState(0, 7)",
         [&] {
             // In play the heroine's state goes to mainState, and state stays untouched. The
             // counter was set to 4 first, so the 0 below shows that a state change starts the
             // counting again.
             EXPECT_EQ(heroine->mainState, 7);
             EXPECT_EQ(heroine->mainCounter, 0);
             EXPECT_EQ(heroine->state, 0);
         }},
        {"SetState of the heroine in an event", kStageEvent, both, "SetState(0, 7) SetCounter(0, 3)",
         [&] {
             // In an event the same calls reach state and counter instead. The counter is set
             // after the state here, so its 3 remains.
             EXPECT_EQ(heroine->mainState, 0);
             EXPECT_EQ(heroine->state, 7);
             EXPECT_EQ(heroine->counter, 3);
         }},
        {"SetState of an enemy in slot 0", kStagePlay, enemyFirst, "SetState(0, 7) SetCounter(0, 2)",
         [&] {
             // Slot 0 in play is not enough to choose mainState: an enemy standing there still
             // gets state and counter.
             EXPECT_EQ(enemy->state, 7);
             EXPECT_EQ(enemy->counter, 2);
         }},
        {"InitEnemy on the heroine's slot", kStagePlay, both, "InitEnemy(0, 'Golem')",
         [&] { EXPECT_EQ(stage_->agents[0], heroine); }},
        {"InitEnemyThreadEx of a beaten slot", kStagePlay, both,
         "InitEnemyThreadEx(7, 'Golem', 0) InitEnemyThreadEx(-1, 'Golem', 0)",
         [&] { EXPECT_EQ(stage_->agents[7], nullptr); }},
        {"SetDeadFlag with a set flag", kStagePlay, both, "SetFlag(40, 1) SetDeadFlag(1, 40)",
         [&] {
             // Flag 40 is already set when it is assigned, so the removal is requested at once and
             // does not wait for a later change of the flag.
             EXPECT_EQ(enemy->deadFlag, 40);
             EXPECT_EQ(enemy->removeRequest, 1);
         }},
        {"SetDeadFlag with no flag", kStagePlay, both, "SetDeadFlag(1, -1)",
         [&] {
             // -1 stands for no flag: it is stored as given, and the enemy stays.
             EXPECT_EQ(enemy->deadFlag, -1);
             EXPECT_EQ(enemy->removeRequest, 0);
         }},
        {"SetFlag to 0 beside set bits", kStagePlay, both,
         "SetFlag(4, 1) SetFlag(5, 1) SetFlag(6, 1) SetFlag(5, 0)",
         [&] { EXPECT_EQ(app_->status->flags[0], 0x50u); }},
        {"a non-zero value sets a bit", kStagePlay, both,
         "SetWeaponFlag(3, 2) SetBootsFlag(7, -1) SetBootsFlag(8, 1)",
         [&] {
             // The value is a yes or no and the index picks the bit: SetWeaponFlag(3, 2) gives 1
             // << 3 = 8, and -1 sets boots bit 7, which is 0x80. Boots index 8 is out of range and
             // leaves no trace.
             EXPECT_EQ(app_->status->weaponsOwned, 8u);
             EXPECT_EQ(app_->status->bootsOwned, 0x80u);
         }},
        {"Init twice", kStagePlay, [] {}, "Init(0) Init(0)",
         [&] {
             ASSERT_NE(dynamic_cast<PlayerAgent*>(stage_->agents[0]), nullptr);
             EXPECT_EQ(stage_->agents[0]->loaded, 1);
             // The loop cleared resetClock before the case, so the 1 comes from Init.
             EXPECT_EQ(app_->resetClock.load(), 1);
         }},
        {"Init restores a continue", kStagePlay,
         [&] {
             stage_->continueStart = 1;
             app_->status->life = 33;
             app_->status->ether = 4;
             app_->status->savedGauge = 500;
         },
         "Init(0)",
         [&] {
             ASSERT_NE(stage_->agents[0], nullptr);
             EXPECT_EQ(stage_->agents[0]->life, 33);
             EXPECT_EQ(stage_->agents[0]->ether, 4);
             EXPECT_EQ(stage_->agents[0]->etherGauge, 500);
             // The restore uses up the continue mark.
             EXPECT_EQ(stage_->continueStart, 0);
         }},
        {"Init on an enemy's slot", kStagePlay,
         [&] {
             enemyFirst();
             stage_->continueStart = 1;
             app_->status->life = 33;
         },
         "Init(0)",
         [&] {
             // An occupied slot keeps its agent, and the saved life of 33 must not be handed to an
             // enemy.
             EXPECT_EQ(stage_->agents[0], enemy);
             EXPECT_NE(enemy->life, 33);
         }},
        {"the loading mode is refused on a running stage", kStageEvent, both, "Mode(255)",
         [&] { EXPECT_EQ(stage_->state, kStageEvent); }},
        {"StageClear", kStageEvent, both, "StageClear()",
         [&] {
             EXPECT_EQ(stage_->state, kStageClear);
             EXPECT_EQ(stage_->resultState, 1);
         }},
        {"Text and WaitText", kStageEvent, both, "Text('one@') confirmed = WaitText()",
         [&] {
             EXPECT_STREQ(stage_->textSource, "one@");
             EXPECT_EQ(stage_->textState, 1);
             // Compares addresses, not text: the cursor has to point at the first character of the
             // stage's own buffer.
             EXPECT_EQ(stage_->textCursor, stage_->textSource);
         }},
        {"counts saturate", kStagePlay, both, "PlusDrink(2147483647) PlusDrink(5) StageLogo(3000000)",
         [&] {
             // Adding 5 to 2147483647 would overflow, so the count stays at the maximum.
             // StageLogo's 3000000 would fit in 32 bits by itself, so reaching the maximum below
             // shows that the stored value is scaled up from the argument.
             EXPECT_EQ(app_->status->drinks, INT32_MAX);
             EXPECT_EQ(app_->status->drinksKnown, 1);
             EXPECT_EQ(stage_->logo, INT32_MAX);
         }},
        {"GetPos of an empty slot", kStagePlay, both, "SetPos(1, 1, 2, 3) x, y, z = GetPos(1) e = GetPos(9)",
         [&] {
             EXPECT_EQ(Number("z"), 3);
             // The empty slot 9 is read without an error.
             EXPECT_EQ(Number("e"), 0);
         }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The loop variable is a reference to the pointer, so the slot itself is emptied and no
        // deleted agent stays on the stage.
        for (BaseAgent*& a : stage_->agents) {
            delete a;
            a = nullptr;
        }
        delete app_->status;
        // A new status drops the flags, counts and owned items that earlier snippets left.
        app_->status = new PlayerStatus;
        app_->status->chapter = 1;
        // Marks slot 7 as beaten for the InitEnemyThreadEx case, which expects the slot to stay
        // empty.
        app_->status->killed[7] = 1;
        app_->resetClock = 0;
        stage_->continueStart = 0;
        stage_->state = c.mode;
        // Placing comes after the resets because some cases write continueStart and the status
        // here, and a later reset would undo that.
        c.place();
        Run(c.code);
        c.check();
    }
}

TEST_F(EventFunctions, BossSetAndGauge) {
    // The velocity set in state_0 shows up as a change of position if SetBoss runs the agent's
    // script. The second boss has no such script and must stay at 0.
    EnemyAgent* a = Place<EnemyAgent>(2, "function state_0() SetVel(2, 0, 0) end\n");
    EnemyAgent* b = Place<EnemyAgent>(3);
    EnemyAgent* outsider = Place<EnemyAgent>(4);
    a->maxLife = 100;
    b->maxLife = 50;
    outsider->maxLife = 10;
    // Running the first boss's script needs another current slot for a while. Starting from 3
    // shows that the earlier value is put back.
    gCurrentAgentSlot = 3;
    Run("SetBoss(2) SetBoss(3)");
    // 100 + 50 from the two members.
    EXPECT_EQ(stage_->bossMaxLife, 150);
    EXPECT_EQ(stage_->bossActive, 1);
    EXPECT_GT(a->pos[0], 0) << "the boss's own script moved it";
    EXPECT_EQ(b->pos[0], 0);
    EXPECT_EQ(gCurrentAgentSlot, 3);
    // Slot 4 was never made a boss, yet its 10 comes off: 150 - 10 = 140. The fight stays active
    // because both members remain.
    Run("ResetBoss(4)");
    EXPECT_EQ(stage_->bossMaxLife, 140) << "a non-member still subtracts";
    EXPECT_EQ(stage_->bossActive, 1);
    stage_->shownBossLife = 90;
    Run("ResetBoss(2) ResetBoss(3)");
    EXPECT_EQ(stage_->bossActive, 0);
    // Plain subtraction would end at 140 - 100 - 50 = -10. The last member's removal sets the
    // totals to 0 instead, the shown life included.
    EXPECT_EQ(stage_->bossMaxLife, 0);
    EXPECT_EQ(stage_->shownBossLife, 0);
}

TEST_F(EventFunctions, EventSkipNeedsASeenEventAndButton3) {
    app_->config = new Config(temp_.File("QM.ini"));
    input::VirtualJoypad pad;
    // The pad is attached before Input starts, so that Init can find it.
    ASSERT_TRUE(pad.Attach(false, 6, 16, 1));
    app_->input = new Input;
    ASSERT_TRUE(app_->input->Init(app_->config, nullptr));
    // A button reaches the script in three steps: it is set on the pad, the pad sends it, and
    // Input reads it. Without the last two a snippet would see the earlier state.
    auto hold3 = [&](bool down) {
        pad.SetButton(3, down);
        pad.Update();
        app_->input->Update();
    };
    hold3(true);
    Run("AllowEventSkip(2)");
    EXPECT_EQ(stage_->skipShown, 0) << "never seen";
    EXPECT_EQ(stage_->eventSkip, 0);
    // Event 2 is bit 2 of the first word, so the word holds 4.
    app_->status->seenEvents[0] = 1u << 2;
    hold3(false);
    // 64 and -1 name no event. They come after the valid call, so they must not take back the skip
    // hint it has shown.
    Run("AllowEventSkip(2) AllowEventSkip(64) AllowEventSkip(-1)");
    EXPECT_EQ(stage_->skipShown, 1);
    EXPECT_EQ(stage_->eventSkip, 0) << "button 3 is not held";
    hold3(true);
    Run("AllowEventSkip(2)");
    EXPECT_EQ(stage_->eventSkip, 1);
    // Button 3 is still held, and the running skip ends all the same.
    Run("DisableEventSkip()");
    EXPECT_EQ(stage_->skipShown, 0);
    EXPECT_EQ(stage_->eventSkip, 0);
    delete app_->input;
    app_->input = nullptr;
    pad.Detach();
}

TEST_F(EventFunctions, SaveFileAndSetEventSkipWriteTheUserFiles) {
    // Slot 0 is still empty, and the result 0 tells the script that the save did not happen.
    Run("r = SaveFile(3)");
    EXPECT_EQ(Number("r"), 0) << "no heroine, nothing saved";
    InitCharacter(0, app_->status);
    PlayerAgent* heroine = Place<PlayerAgent>(0);
    heroine->life = 77;
    heroine->ether = 12;
    heroine->etherGauge = 345;
    Map* map = new Map;
    stage_->map = map;
    map->width = 2;
    map->depth = 1;
    map->height = 1;
    // One byte for each cell: 2 x 1 x 1 = 2.
    map->explored = new uint8_t[2]{1, 0};
    Run("r = SaveFile(3)");
    EXPECT_EQ(Number("r"), 1);
    EXPECT_FALSE(UserFile("Continue.dat").empty());
    // A new status, so the values checked below can come only from the file.
    PlayerStatus loaded;
    ASSERT_EQ(LoadContinue(&loaded, 0), 1);
    EXPECT_EQ(loaded.continuePoint, 3);
    EXPECT_EQ(loaded.life, 77);
    EXPECT_EQ(loaded.ether, 12);
    EXPECT_EQ(loaded.savedGauge, 345);
    // Asserted because savedMap is indexed next, and without a snapshot that would read through a
    // null pointer.
    ASSERT_EQ(loaded.savedMapWidth, 2);
    EXPECT_EQ(loaded.savedMap[0], 1);

    // Event 5 sets bit 5, which is 32, and 64 is past the last event and adds nothing.
    Run("SetEventSkip(5) SetEventSkip(64)");
    EXPECT_EQ(app_->status->seenEvents[0], 1u << 5);
    PlayerStatus records;
    // Read back into a second status to show that the record is on disk and not just in memory.
    ASSERT_EQ(LoadGlobal(&records), 1);
    EXPECT_EQ(records.seenEvents[0], 1u << 5);

    // A folder in the file's place makes the write fail.
    std::string file = temp_.File("Tessivar/Quellmoor/Continue.dat");
    // The file goes first, since mkdir fails on a name that exists. A folder cannot be opened for
    // writing, so SaveFile has to report 0.
    std::remove(file.c_str());
    ASSERT_EQ(mkdir(file.c_str(), 0700), 0);
    Run("r = SaveFile(4)");
    EXPECT_EQ(Number("r"), 0);
    // The test made the map and deletes it, so the stage must let go of it first.
    stage_->map = nullptr;
    delete map;
}

// The agent's SaveFile and the event's act alike: the snapshot is always the current map's, and
// a map without explored cells leaves none (never an older map's).
TEST_F(EventFunctions, SaveFileOfAnAgentAndOfAnEventActAlike) {
    // The empty script still gives the heroine a Lua state of her own, in which the agent's
    // SaveFile is called.
    PlayerAgent* heroine = Place<PlayerAgent>(0, "");
    heroine->life = 30;
    Map* map = new Map;
    stage_->map = map;
    map->width = 3;
    map->depth = 2;
    map->height = 1;
    struct Row {
        const char* caller;
        bool explored;
    } rows[] = {{"agent", false}, {"event", false}, {"agent", true}, {"event", true}};
    PlayerStatus& status = *app_->status;
    for (const Row& r : rows) {
        // Each row starts with a recognisable old snapshot of two cells. If a save kept it, the
        // width would read 2 and the cells 7, neither of which the current map can give.
        status.ReleaseSavedMap();
        status.savedMap = new uint8_t[2]{7, 7};  // an older map's snapshot
        status.savedMapWidth = 2;
        status.savedMapDepth = status.savedMapHeight = 1;
        delete[] map->explored;
        // 3 x 2 x 1 = 6 cells, or null for a map that keeps no record of explored cells.
        map->explored = r.explored ? new uint8_t[6]{1, 0, 2, 0, 3, 0x84} : nullptr;
        if (std::string(r.caller) == "agent") {
            // An agent's functions act for the agent in the current slot, so the heroine's slot is
            // set before her script runs.
            gCurrentAgentSlot = 0;
            ASSERT_EQ(luaL_dostring(heroine->lua, "r = SaveFile(5)"), 0);
            lua_getglobal(heroine->lua, "r");
            EXPECT_EQ(lua_tonumber(heroine->lua, -1), 1) << r.caller;
            lua_settop(heroine->lua, 0);
        } else {
            Run("r = SaveFile(5)");
            EXPECT_EQ(Number("r"), 1) << r.caller;
        }
        EXPECT_EQ(status.life, 30) << r.caller;
        EXPECT_EQ(status.continuePoint, 5) << r.caller;
        if (!r.explored) {
            // With nothing to copy, the old snapshot is dropped and its width goes back to 0,
            // while the save itself still succeeds.
            EXPECT_EQ(status.savedMap, nullptr) << r.caller;
            EXPECT_EQ(status.savedMapWidth, 0) << r.caller;
            continue;
        }
        ASSERT_NE(status.savedMap, nullptr) << r.caller;
        EXPECT_EQ(status.savedMapWidth, 3) << r.caller;
        EXPECT_EQ(status.savedMapDepth, 2) << r.caller;
        // Compared with an explicit length because the cells contain zero bytes, at which a C
        // string would end.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(status.savedMap), 6),
                  std::string("\x01\x00\x02\x00\x03\x84", 6))
            << r.caller;
    }
    stage_->map = nullptr;
    delete map;
}

// Every function with arguments no script should pass: nothing outside a table is touched.
TEST_F(EventFunctions, EveryFunctionTakesHostileArguments) {
    Place<PlayerAgent>(0);
    Place<EnemyAgent>(1);
    Map* map = new Map;
    stage_->map = map;
    map->width = map->depth = map->height = 1;
    // The single cell holds no model, so even the valid index 0 leads to a null block.
    map->blocks = new C3DModel* [1] { nullptr };
    stage_->state = kStageEvent;
    // Longer than the stage's text and boss name buffers. It is kept in a global so that the
    // argument lists can refer to it by name.
    const std::string big(5000, 'x');
    Run("big = '" + big + "'");
    const char* argumentLists[] = {
        "-1, -1, -1, -1, -1, -1, -1",
        "256, 1024, 64, 16, 32, 8, 16",
        "0/0, 0/0, 0/0, 0/0, 0/0, 0/0, 0/0",
        "1e300, -1e300, 1e300, -1e300, 1, 1, 1",
        "nil, {}, {}, nil, big, big, big",
        "1, big, big, big, big, 1, 1",
        "0, 1, 1, big, 1, 1, 1",
        "1, -5, 2, big, 0, 0, 0",
        "",
    };
    // The lists whose first number names no slot, flag, bit, event or cell (-1, 256, 1e300).
    const std::set<size_t> outOfRange = {0, 1, 3};
    // Functions that only read, and those whose first argument indexes a table.
    const std::set<std::string> readers = {
        "GetPos", "Command",  "WaitText",        "PostEffect",      "Chapter",       "ChapterView", "GetFlag",
        "SetHP",  "SetMaxHP", "GetContinueFlag", "GetNowCharacter", "GetDifficulty", "MonsterExist"};
    // For these an out-of-range first argument must change nothing. Functions in neither set may
    // change the stage, and the loop asks of them only that they return without an error.
    const std::set<std::string> indexed = {
        "Init",          "InitEnemy",      "InitEnemyThread", "InitEnemyThreadEx", "DeleteEnemy",
        "SetPos",        "SetDestPos",     "SetRot",          "SetDestRot",        "ResetPitch",
        "SetState",      "SetCounter",     "SetBoss",         "ResetBoss",         "SetDeadEvent",
        "SetVoice",      "Voice",          "StopVoice",       "SetContinuePoint",  "SetDeadFlag",
        "RipSync",       "StopRipSync",    "LoadSE2D",        "PlaySE2D",          "PlaySESYS",
        "StopSE",        "SetFlag",        "SetWeaponFlag",   "SetBootsFlag",      "MoveMapMesh",
        "MoveMapPhyObj", "AllowEventSkip", "SetEventSkip"};
    // 75 functions with 9 lists make 675 calls on one stage. Run asserts that none raises a Lua
    // error, so bad arguments have to be absorbed and not reported to the script.
    for (const HostFunction& f : kEventFunctions) {
        for (size_t k = 0; k < sizeof argumentLists / sizeof argumentLists[0]; ++k) {
            const char* args = argumentLists[k];
            SCOPED_TRACE(std::string(f.name) + "(" + args + ")");
            // Taken anew before each call because earlier calls may have changed the stage for
            // good. The comparison covers this one call.
            ScriptReach before(*app_);
            Run(std::string(f.name) + "(" + args + ")");
            ScriptReach after(*app_);
            // Flag 256 is a flag like any other.
            bool outside = outOfRange.count(k) && !(k == 1 && std::strcmp(f.name, "SetFlag") == 0);
            if (readers.count(f.name) || (indexed.count(f.name) && outside))
                for (const std::string& name : before.Changed(after)) ADD_FAILURE() << name << " changed";
        }
    }
    // Some lists begin with 0, the heroine's slot, and neither deleting nor initialising there may
    // replace her.
    EXPECT_NE(dynamic_cast<PlayerAgent*>(stage_->agents[0]), nullptr) << "the heroine stays";
    EXPECT_NE(stage_->state, kStageLoading);
    // A length below the buffer size means that the terminator lies inside the buffer, even after
    // the 5,000 characters.
    EXPECT_LT(std::strlen(stage_->textSource), size_t(kTextSize));
    EXPECT_LT(std::strlen(stage_->bossName), size_t(kBossNameSize));
    stage_->map = nullptr;
    delete map;
}

TEST_F(EventFunctions, TextIsCutOnACharacterBoundary) {
    // 1,022 single bytes, then a two-byte character that no longer fits whole.
    std::string text(1022, 'a');
    // The text is now 1,024 bytes long before its terminator.
    text += "\x82\xa0";
    // Pushed from C++ with its length, so the two bytes need no escaping in Lua source.
    lua_pushlstring(L_, text.data(), text.size());
    lua_setglobal(L_, "long");
    Run("Text(long)");
    // 1,023 would mean that the first half of the last character was kept alone.
    EXPECT_EQ(std::strlen(stage_->textSource), 1022u);
}

}  // namespace
