// Agent scripts: the state's globals, the load outcomes, the state-call protocol and the
// values the host functions give and take.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "agent/AgentFixture.h"
#include "engine/ScriptState.h"
#include "stage/agent/AgentIds.h"
#include "stage/script/HostFunctions.h"

namespace {

using AgentScript = AgentFixture;

// Walks the globals table with lua_next and collects its string keys. The final lua_next pops the
// last key, so the stack ends as it began.
std::set<std::string> GlobalNames(lua_State* L) {
    std::set<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX)) {
        // The type is tested before lua_tostring, because that call turns a number key into a
        // string in place, and lua_next would then lose its way in the table.
        if (lua_type(L, -2) == LUA_TSTRING)
            names.insert(lua_tostring(L, -2));
        // Pops the value only; the key stays on the stack, since lua_next needs it to find the
        // next entry.
        lua_pop(L, 1);
    }
    return names;
}

TEST_F(AgentScript, AFreshStateHasTheGameLibrariesAndThe94Functions) {
    EnemyAgent* agent = Place<EnemyAgent>(1, "-- nothing\n");
    // A state straight from NewScriptState gives the library names, so the expected set needs no
    // list of them here.
    lua_State* plain = NewScriptState();
    std::set<std::string> expected = GlobalNames(plain);
    lua_close(plain);
    std::set<std::string> names;
    for (const HostFunction& f : kAgentFunctions) names.insert(f.name);
    // The set merges equal names, so this counts distinct ones: a function listed twice would not
    // make up for one that is absent.
    EXPECT_EQ(names.size(), 94u);
    expected.insert(names.begin(), names.end());
    // The sets must match both ways: a function left unregistered fails, and so does a stray extra
    // global. The agent's script is just a comment and adds none.
    EXPECT_EQ(GlobalNames(agent->lua), expected);
    // A set has no order, so three entries, the last among them, pin down positions in the table.
    EXPECT_STREQ(kAgentFunctions[0].name, "SetAnime");
    EXPECT_STREQ(kAgentFunctions[32].name, "GetEffectParam");
    EXPECT_STREQ(kAgentFunctions[93].name, "GetEventMode");
}

TEST_F(AgentScript, EachLoadOutcomeIsLoggedAndLeavesNoState) {
    PackWriter w;
    w.Add("Agent\\A\\Syntax.lua", "function state_0( end");
    // This one parses, but the host functions are registered only after the chunk has run.
    // SetAnime is still nil at the top level, and calling it raises an error.
    w.Add("Agent\\A\\TopLevel.lua", "SetAnime(0, 'Walk', 0)\n");
    // Both lengths are given because the content holds zero bytes, at which a plain C string would
    // end. The first four bytes are the mark of a precompiled Lua chunk, which has to be refused
    // like malformed text.
    w.Add("Agent\\A\\Binary.lua", std::string("\x1bLua\x51\x00", 6) + std::string(40, '\0'));
    Mount(w);
    struct Case {
        const char* path;
        const char* line;
    } cases[] = {
        {"Agent\\A\\Syntax.lua", "Syntax Error : Agent\\A\\Syntax.lua"},
        {"Agent\\A\\Missing.lua", "File Error : Agent\\A\\Missing.lua"},
        {"Agent\\A\\TopLevel.lua", "Cannot Run : Agent\\A\\TopLevel.lua"},
        {"Agent\\A\\Binary.lua", "Syntax Error : Agent\\A\\Binary.lua"},
    };
    for (const Case& c : cases) {
        // Starts as a non-null dummy, so the null seen afterwards must have been written by
        // CreateAgentScript on its failure path.
        lua_State* L = reinterpret_cast<lua_State*>(1);
        EXPECT_FALSE(CreateAgentScript(c.path, &L)) << c.path;
        EXPECT_EQ(L, nullptr);
        EXPECT_NE(LogText().find(c.line), std::string::npos) << c.line;
    }
    // An agent without a script still runs its frame.
    EnemyAgent* agent = Place<EnemyAgent>(2);
    // Update is called directly here, so the test sets the current slot itself, as the stage does
    // for the agent it updates.
    gCurrentAgentSlot = 2;
    agent->Update();
    // 0.1 less a drop of 0.1568 is about -0.0568: the agent is still moved though it has no Lua
    // state.
    EXPECT_NEAR(agent->pos[1], 0.1f - 0.1568f, 1e-5f);
}

// CallStateFunction writes the first list into globals, calls the state_N that matches
// agent->state, then reads the globals of the second list back into the int32_t fields.
TEST_F(AgentScript, TheStateCallTruncatesAndDefaultsTheReadBack) {
    EnemyAgent* agent = Place<EnemyAgent>(1,
                                          "value = 0\n"
                                          "function state_0() State = value; Counter = Counter + 1 end\n"
                                          "function state_1() error('broken') end\n");
    // Read-back rules by example: 2.9 gives 2 and -2.9 gives -2, so it cuts toward zero and does
    // not floor. 'x' and nil give 0, 1e12 stops at INT32_MAX, and the string '7' counts as the
    // number 7.
    struct Case {
        const char* value;
        int32_t state;
    } cases[] = {{"2.9", 2}, {"-2.9", -2}, {"'x'", 0}, {"nil", 0}, {"1e12", INT32_MAX}, {"'7'", 7}};
    for (const Case& c : cases) {
        // State picks the function to call and the previous round overwrote it. Left at 2 after
        // the first case, it would ask for a state_2 that the script lacks.
        agent->state = 0;
        agent->counter = 4;
        Run(agent, std::string("value = ") + c.value);
        agent->CallStateFunction({{"State", 0.0}, {"Counter", 4.0}},
                                 {{"State", &agent->state}, {"Counter", &agent->counter}});
        EXPECT_EQ(agent->state, c.state) << c.value;
        EXPECT_EQ(agent->counter, 5);
        // The call must leave the stack balanced, as it is repeated on the same state and
        // leftovers would pile up.
        EXPECT_EQ(lua_gettop(agent->lua), 0);
    }
    // No state_3: State and Counter keep their values.
    agent->state = 3;
    agent->counter = 9;
    agent->CallStateFunction({{"State", 3.0}, {"Counter", 9.0}},
                             {{"State", &agent->state}, {"Counter", &agent->counter}});
    EXPECT_EQ(agent->state, 3);
    EXPECT_EQ(agent->counter, 9);
    // An error leaves an empty stack and the globals as written.
    agent->state = 1;
    // state_1 fails before it writes anything. The field still holds 9 while the global is set to
    // 2, so the 2 found below shows that the read-back happens even after an error.
    agent->CallStateFunction({{"State", 1.0}, {"Counter", 2.0}},
                             {{"State", &agent->state}, {"Counter", &agent->counter}});
    EXPECT_EQ(agent->state, 1);
    EXPECT_EQ(agent->counter, 2);
    EXPECT_EQ(lua_gettop(agent->lua), 0);
}

TEST_F(AgentScript, AMetatableOnTheGlobalsRunsNoScriptCodeOutsideACall) {
    // The script empties the globals the host writes and puts a metatable on them whose
    // methods would change every write and read the host made through them.
    const char* script =
        "function state_0() rawset(_G, 'State', 6) end\n"
        "State, Counter = nil, nil\n"
        "setmetatable(_G, {__newindex = function(t, k) rawset(t, k, -1) end,\n"
        "                  __index = function() return 99 end})\n";
    // Lua consults __newindex and __index only for absent keys, which is why the chunk first sets
    // State and Counter to nil. An ordinary write by the host would then store -1, and an ordinary
    // read of an absent name would give 99.
    EnemyAgent* agent = Place<EnemyAgent>(1, script);
    ASSERT_NE(agent->lua, nullptr);
    lua_State* L = agent->lua;
    // The host functions registered after the chunk are functions.
    lua_pushstring(L, "GetPos");
    // A raw read, so that an unregistered GetPos would show as nil and not as the 99 from __index.
    lua_rawget(L, LUA_GLOBALSINDEX);
    EXPECT_TRUE(lua_iscfunction(L, -1));
    lua_settop(L, 0);
    // Starts at 5, so the 0 expected below has to come from the read-back.
    int32_t unset = 5;
    agent->CallStateFunction({{"State", 0.0}, {"Counter", 4.0}},
                             {{"State", &agent->state}, {"Counter", &agent->counter}, {"Unset", &unset}});
    EXPECT_EQ(agent->state, 6);
    // The host's 4 arrives unchanged; had it gone through __newindex, the global would hold -1.
    EXPECT_EQ(agent->counter, 4);
    EXPECT_EQ(unset, 0) << "a global never written reads 0, not the metatable's value";
}

TEST_F(AgentScript, AngleAndColourSetters) {
    EnemyAgent* agent = Place<EnemyAgent>(1, "");
    // Whole turns are taken off and the sign is kept: 7.0 - 6.28319 = 0.71682, and -7.0 gives
    // -0.71682. 6.0 is less than a full turn, so it stays and is not turned into -0.28319.
    struct Case {
        const char* call;
        float yaw;
    } cases[] = {
        {"SetYPR(7.0, 0.5, 0)", 0.71682f}, {"SetYPR(-7.0, 0, 0)", -0.71682f}, {"SetYPR(6.0, 0, 0)", 6.0f}};
    for (const Case& c : cases) {
        Run(agent, c.call);
        EXPECT_NEAR(agent->destYpr[0], c.yaw, 1e-5f) << c.call;
    }
    agent->trailValid[2] = 1;
    Run(agent, "SetBlur(1, 300, 0, -1)");
    // Each colour argument keeps its low byte under a top byte of FF: 300 - 256 = 44 = 2C, 0 = 00,
    // and -1 = FF.
    EXPECT_EQ(agent->blurColor, 0xFF2C00FFu);
    EXPECT_EQ(agent->trailValid[2], 1);
    Run(agent, "SetBlur(0, 1e12, 0/0, 5)");
    // 1e12 is first limited to INT32_MAX, whose low byte is FF; 0/0 is NaN and reads 0; 5 stays
    // 05. A first argument of 0 also clears trailValid, where 1 left it alone.
    EXPECT_EQ(agent->blurColor, 0xFFFF0005u);
    EXPECT_EQ(agent->trailValid[2], 0);
}

TEST_F(AgentScript, WeaponAndBootsParameters) {
    EnemyAgent* agent = Place<EnemyAgent>(1, "");
    PlayerStatus& status = *app_->status;
    status.weapons[2].INITVEL = 1.5f;
    status.weapons[2].ATTACK = 12;
    // An odd value shows how halving rounds: 7 / 2 gives 3, not 3.5.
    status.weapons[2].MP = 7;
    status.weapons[2].LIFE = 3;
    status.boots[3].WALK = 0.25f;
    status.boots[3].COUNT = 4;
    status.weaponIndex = 2;
    status.bootsIndex = 3;
    status.PointAtEquipment();
    Run(agent,
        "v0, v1, v2, v3, v4 = GetWeaponParam(0), GetWeaponParam(1), GetWeaponParam(2), GetWeaponParam(3), "
        "GetWeaponParam(4)\n"
        "b0, b9, b10, b11 = GetBootsParam(0), GetBootsParam(9), GetBootsParam(10), GetBootsParam(11)\n");
    // Parameter numbers 0 to 3 select INITVEL, ATTACK, MP and LIFE of the current weapon; 4 is
    // past the last and reads 0.
    EXPECT_EQ(Number(agent, "v0"), 1.5);
    EXPECT_EQ(Number(agent, "v1"), 12);
    EXPECT_EQ(Number(agent, "v2"), 3);  // halved while the boots with index 3 are worn
    EXPECT_EQ(Number(agent, "v3"), 3);
    EXPECT_EQ(Number(agent, "v4"), 0);
    EXPECT_EQ(Number(agent, "b0"), 0.25);
    EXPECT_EQ(Number(agent, "b9"), 4);
    EXPECT_EQ(Number(agent, "b10"), 3);
    EXPECT_EQ(Number(agent, "b11"), 0);
}

TEST_F(AgentScript, TheNearestAgentOrHitPart) {
    EnemyAgent* self = Place<EnemyAgent>(1, "");
    PlayerAgent* heroine = Place<PlayerAgent>(0);
    self->pos[0] = self->pos[1] = self->pos[2] = 0;
    // The reach is less than 4 units: at 3.9 she is found, at exactly 4.0 she is not. A miss gives
    // id -1 and zero coordinates.
    heroine->pos[0] = 3.9f;
    heroine->pos[1] = heroine->pos[2] = 0;
    const char* ask = "id, x, y, z = GetNearestPos()";
    Run(self, ask);
    EXPECT_EQ(Number(self, "id"), 0);
    EXPECT_NEAR(Number(self, "x"), 3.9, 1e-6);
    heroine->pos[0] = 4.0f;
    Run(self, ask);
    EXPECT_EQ(Number(self, "id"), -1);
    EXPECT_EQ(Number(self, "x"), 0);
    heroine->pos[0] = 1.0f;
    // At distance 1 she is well within reach, so only the dying flag can hide her.
    heroine->dying = 1;
    Run(self, ask);
    EXPECT_EQ(Number(self, "id"), -1);
    heroine->dying = 0;
    Run(self, "SetNearTarget(0)");  // the caller's own switch does not hide others
    Run(self, ask);
    EXPECT_EQ(Number(self, "id"), 0);
    heroine->nearTarget = 0;
    Run(self, ask);
    EXPECT_EQ(Number(self, "id"), -1);
    // The velocity query must pass over the same agents as the position query; she is still hidden
    // by nearTarget 0.
    Run(self, "vid, vx = GetNearestVel()");
    EXPECT_EQ(Number(self, "vid"), -1);
}

TEST_F(AgentScript, ChangeWeaponStepsThroughTheOwnedRecords) {
    PlayerAgent* heroine = Place<PlayerAgent>(0, "");
    EnemyAgent* enemy = Place<EnemyAgent>(1, "");
    PlayerStatus& status = *app_->status;
    // Bit n of owned stands for weapon n. With 1 and 5 owned, the step goes from 1 to 5, and from
    // 5 it wraps round to 1. A lone weapon leads back to itself, and bit 20 is not a weapon that
    // can be reached.
    struct Case {
        uint32_t owned;
        int32_t start;
        int32_t expected;
    } cases[] = {{1u << 1, 1, 1},
                 {(1u << 1) | (1u << 5), 1, 5},
                 {(1u << 5) | (1u << 1), 5, 1},
                 {(1u << 1) | (1u << 20), 1, 1}};
    for (const Case& c : cases) {
        status.weaponsOwned = c.owned;
        status.weaponIndex = c.start;
        // Cleared so that the pointer check proves the call sets it, even where the index ends up
        // where it began.
        status.weaponCarried = nullptr;
        Run(heroine, "ChangeWeapon(0)");
        EXPECT_EQ(status.weaponIndex, c.expected) << c.owned;
        EXPECT_EQ(status.weaponCarried, &status.weapons[c.expected]);
    }
    status.weaponIndex = 1;
    status.weaponsOwned = (1u << 1) | (1u << 5);
    // Same owned weapons that take the heroine from 1 to 5, but an enemy's call must not change
    // her equipment.
    Run(enemy, "ChangeWeapon(0)");
    EXPECT_EQ(status.weaponIndex, 1);
}

TEST_F(AgentScript, CutinNeedsAFullGauge) {
    PlayerAgent* heroine = Place<PlayerAgent>(0, "");
    heroine->etherGauge = 2999;
    Run(heroine, "CutinEffect(0, 6)");
    EXPECT_EQ(stage_->cutin, 0);
    EXPECT_EQ(heroine->mainState, 0);
    heroine->etherGauge = 3000;
    heroine->mainCounter = 8;
    stage_->cutinTimer = 12;
    Run(heroine, "CutinEffect(0, 6)");
    EXPECT_EQ(stage_->cutin, 1);
    EXPECT_EQ(stage_->cutinTimer, 0);
    EXPECT_EQ(heroine->mainState, 6);
    EXPECT_EQ(heroine->mainCounter, 0);
    // The call demands a full gauge but does not spend it.
    EXPECT_EQ(heroine->etherGauge, 3000);
    // Other kinds switch the caller's State and start no cut-in the stage could not end.
    stage_->cutin = 0;
    // Kind 0 above switched mainState and reset mainCounter; this kind works on state and counter
    // instead, so the counter gets a value whose reset can be seen.
    heroine->counter = 5;
    Run(heroine, "CutinEffect(2, 4)");
    EXPECT_EQ(stage_->cutin, 0);
    EXPECT_EQ(heroine->state, 4);
    EXPECT_EQ(heroine->counter, 0);
}

TEST_F(AgentScript, StoryFlagsSlotsAndRemoval) {
    EnemyAgent* agent = Place<EnemyAgent>(1, "");
    PlayerStatus& status = *app_->status;
    status.flags[0] = 0x11;
    Run(agent, "SetFlag(5, 1); a = GetFlag(5)");
    EXPECT_EQ(Number(agent, "a"), 1);
    // Flag 5 is bit 0x20 of word 0: 0x11 becomes 0x31, and bits 0 and 4 stay set.
    EXPECT_EQ(status.flags[0], 0x31u);
    Run(agent, "SetFlag(5, 0); b = GetFlag(5); SetFlag(-1, 1); SetFlag(1024, 1); c = GetFlag(-1)");
    EXPECT_EQ(Number(agent, "b"), 0);
    EXPECT_EQ(status.flags[0], 0x11u);
    // If -1 wrapped round to the highest flag, it would show up in the last word.
    EXPECT_EQ(status.flags[kFlagWords - 1], 0u);
    Run(agent, "d0, d1, d2 = GetAgentDeadFlag(7), GetAgentDeadFlag(-1), GetAgentDeadFlag(256)");
    EXPECT_EQ(Number(agent, "d0"), 0);
    stage_->state = kStageEvent;
    Run(agent, "e1 = GetEventMode()");
    stage_->state = kStagePlay;
    Run(agent, "e0 = GetEventMode()");
    EXPECT_EQ(Number(agent, "e1"), 1);
    EXPECT_EQ(Number(agent, "e0"), 0);
    uint32_t before[kFlagWords];
    std::memcpy(before, status.flags, sizeof before);
    Run(agent, "KillSelf()");  // deadFlag -1: removal only
    // KillSelf only files a request. The agent is still there, so the same one can call it again
    // with a deadFlag set.
    EXPECT_EQ(agent->removeRequest, 1);
    EXPECT_EQ(std::memcmp(before, status.flags, sizeof before), 0);
    agent->deadFlag = 40;
    Run(agent, "KillSelf()");
    // Flag 40 lies in word 40 / 32 = 1 at bit 40 % 32 = 8.
    EXPECT_EQ(status.flags[1], 1u << 8);
}

TEST_F(AgentScript, HeroineFunctionsIgnoreAnEnemyInSlotZero) {
    EnemyAgent* impostor = Place<EnemyAgent>(0, "");
    // The gauge is full, so a refused cut-in is due to the caller not being the heroine and not to
    // the gauge.
    impostor->etherGauge = 3000;
    Run(impostor, "ViewWeapon(1); SetPlayerGravityEx(1, 2, 3); t = GetUnlockTarget(); CutinEffect(0, 3)");
    EXPECT_EQ(Number(impostor, "t"), 0);
    EXPECT_EQ(impostor->extraGravity[1], 0.0f);
    EXPECT_EQ(stage_->cutin, 0);
    HeroineGauge gauge{};
    float goal[3];
    EXPECT_FALSE(stage_->ReadHeroine(gauge));
    EXPECT_FALSE(stage_->HeroineOrbGoal(goal));
}

// Every function with every hostile argument: nothing outside the agent's fields is touched
// and the neighbours of the indexed arrays keep their values.
TEST_F(AgentScript, HostileArgumentsDoNothingOutOfRange) {
    PlayerAgent* heroine = Place<PlayerAgent>(0, "");
    EnemyAgent* agent = Place<EnemyAgent>(1, "");
    // Marks in elements that no value below names as an index; a write that strayed into them
    // would change the mark.
    agent->motionFrame[3] = 77;
    agent->partGuard[7] = 55;
    agent->nearTarget = 1;
    // One below the first index, several values at or past array ends, numbers beyond int32_t,
    // NaN, nil, and a string far longer than the name buffers.
    const char* values[] = {"-1", "8", "32", "256", "1e12", "0/0", "nil", "string.rep('x', 1000)", "-1e12"};
    for (const HostFunction& f : kAgentFunctions) {
        for (const char* v : values) {
            // The same value is passed seven times, so it reaches every parameter of a function
            // that takes up to seven.
            std::string call = std::string(f.name) + "(" + v + ", " + v + ", " + v + ", " + v + ", " + v +
                               ", " + v + ", " + v + ")";
            if (std::string(f.name) == "KillSelf" || std::string(f.name) == "KillSelfEx")
                continue;  // leave the agent in place
            Run(agent, call);
            // Repeated for the heroine, because some functions do nothing for an enemy and would
            // return before using their arguments.
            Run(heroine, call);
        }
    }
    // NaN and nil read 0, a valid index; -1, 8 and beyond are none.
    EXPECT_EQ(agent->partGuard[7], 55);
    EXPECT_EQ(agent->motionFrame[3], 77);
    // Strictly less than the size, which leaves room for the terminating zero.
    EXPECT_LT(std::strlen(agent->attackBox), size_t(kAttackBoxSize));
    EXPECT_LT(std::strlen(agent->hitEffect), size_t(kHitEffectSize));
    for (int k = 0; k < kHitParts; ++k) EXPECT_LE(std::strlen(agent->partName[k]), 30u);
    for (int k = 0; k < kMotionLayers; ++k)
        EXPECT_LT(std::strlen(agent->motionName[k]), size_t(kMotionNameSize));
    EXPECT_EQ(stage_->agents[0], heroine);
    EXPECT_EQ(stage_->agents[1], agent);
    for (int s = 2; s < kAgentSlots; ++s) EXPECT_EQ(stage_->agents[s], nullptr);
}

}  // namespace

namespace {

TEST_F(AgentScript, SaveFileWritesTheRunWithTheExploredMap) {
    PlayerAgent* heroine = Place<PlayerAgent>(0, "");
    heroine->life = 21;
    heroine->ether = 4;
    heroine->etherGauge = 1200;
    Run(heroine, "r0 = SaveFile(1)");  // no map yet
    EXPECT_EQ(Number(heroine, "r0"), 0);
    stage_->map = new Map;
    Map& map = *stage_->map;
    map.width = 3;
    map.depth = 2;
    map.height = 1;
    Run(heroine, "r1 = SaveFile(2)");  // no explored cells: no snapshot, the run is written
    EXPECT_EQ(Number(heroine, "r1"), 1);
    EXPECT_EQ(app_->status->savedMap, nullptr);
    // One byte for each cell: 3 * 2 * 1 = 6. The length must match the map's dimensions, since the
    // save takes its cell count from them.
    map.explored = new uint8_t[6]{1, 0, 2, 0, 3, 4};
    Run(heroine, "r2 = SaveFile(3)");
    EXPECT_EQ(Number(heroine, "r2"), 1);
    PlayerStatus& status = *app_->status;
    EXPECT_EQ(status.life, 21);
    EXPECT_EQ(status.ether, 4);
    EXPECT_EQ(status.savedGauge, 1200);
    EXPECT_EQ(status.continuePoint, 3);
    std::string file;
    ASSERT_TRUE(os::ReadWholeFile(os::UserDataFolder() + "/Continue.dat", file));
    // A fixed 1736 bytes plus one for each of the 6 cells. The cells sit at offset 1472, so 264
    // bytes of the fixed part follow them.
    ASSERT_EQ(file.size(), 1736u + 6u);
    EXPECT_EQ(file.substr(1472, 6), std::string("\x01\x00\x02\x00\x03\x04", 6));
    // A write that fails gives 0.
    setenv("XDG_DATA_HOME", "/proc/no-such-folder", 1);
    // Map and heroine are as in the save that worked; only the folder, which cannot be created
    // under /proc, makes this one fail.
    Run(heroine, "r3 = SaveFile(4)");
    EXPECT_EQ(Number(heroine, "r3"), 0);
}

TEST_F(AgentScript, TargetIdsAndEnemyNamesNameOnlyRealAgents) {
    // An id is slot + 256 * (part + 1), with part -1 for the whole agent. 7 + 256 * 8 = 2055 is
    // slot 7, part 7; 7 + 256 * 9 would be part 8, which does not exist. Negative ids are refused.
    struct Id {
        int32_t id;
        bool valid;
        int32_t slot, part;
    } ids[] = {{0, true, 0, -1},          {7, true, 7, -1},           {7 + 256, true, 7, 0},
               {7 + 256 * 8, true, 7, 7}, {7 + 256 * 9, false, 0, 0}, {-1, false, 0, 0},
               {-257, false, 0, 0}};
    for (const Id& c : ids) {
        int32_t slot = 0, part = 0;
        ASSERT_EQ(DecodeAgentId(c.id, slot, part), c.valid) << c.id;
        if (c.valid) {
            EXPECT_EQ(slot, c.slot) << c.id;
            EXPECT_EQ(part, c.part) << c.id;
        }
    }
    // The one enemy is in slot 12 and the player holds slot 0, so ENEMY_13 names an empty slot and
    // ENEMY_0 one whose agent is no enemy.
    Place<EnemyAgent>(12);
    Place<PlayerAgent>(0);
    struct Name {
        const char* name;
        int32_t slot;
    } names[] = {{"ENEMY_12", 12},   {"ENEMY_13", -1}, {"ENEMY", -1},  {"ENEMY_0", -1},
                 {"ENEMY_9999", -1}, {"ENEMY_-1", -1}, {"PLAYER", -1}, {nullptr, -1}};
    for (const Name& c : names) EXPECT_EQ(EnemySlotOfName(c.name), c.slot) << (c.name ? c.name : "null");
}

}  // namespace
