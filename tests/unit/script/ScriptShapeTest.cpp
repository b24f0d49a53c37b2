// The script interfaces' shared pieces on a real Lua state: argument readers, registration
// after the chunk has run, and the callback caller's error path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <lua.hpp>
#include <sstream>
#include <string>

#include "engine/Log.h"
#include "engine/ScriptState.h"
#include "stage/StageFixture.h"
#include "stage/script/CallStep.h"
#include "stage/script/HostFunctions.h"
#include "stage/script/ScriptArgs.h"

namespace {

class ScriptState : public ::testing::Test {
protected:
    void SetUp() override { L = NewScriptState(); }
    void TearDown() override { lua_close(L); }
    lua_State* L = nullptr;
};

// The number is used only for the kind "number", and a kind that is not listed is pushed as nil.
void PushValue(lua_State* L, const char* kind, double number) {
    if (std::strcmp(kind, "number") == 0)
        lua_pushnumber(L, number);
    else if (std::strcmp(kind, "string") == 0)
        lua_pushstring(L, "x");
    else if (std::strcmp(kind, "table") == 0)
        lua_newtable(L);
    else
        lua_pushnil(L);
}

// In C++ converting a double outside the target's range, or NaN, to an integer is undefined, so
// the reader has to settle these cases first. NaN needs its own check, because it compares false
// against both limits.
TEST_F(ScriptState, IntegersTruncateSaturateAndReadZeroForNonNumbers) {
    struct Case {
        const char* kind;
        double value;
        int32_t expected;
    } cases[] = {
        {"number", 2.9, 2},
        {"number", -2.9, -2},
        {"number", 1e12, INT32_MAX},
        {"number", -1e12, INT32_MIN},
        {"number", std::numeric_limits<double>::quiet_NaN(), 0},
        {"string", 0, 0},
        {"nil", 0, 0},
        {"table", 0, 0},
    };
    for (const Case& c : cases) {
        // Clearing the stack puts the case's value at index 1 and leaves index 2 without a value,
        // which stands for an argument the script did not pass.
        lua_settop(L, 0);
        PushValue(L, c.kind, c.value);
        ScriptArgs args(L);
        EXPECT_EQ(args.Integer(1), c.expected) << c.kind << " " << c.value;
        EXPECT_EQ(args.Integer(2), 0) << "a missing argument";
    }
}

TEST_F(ScriptState, FloatsReadNaNAsZero) {
    lua_pushnumber(L, std::numeric_limits<double>::quiet_NaN());
    lua_pushnumber(L, 0.25);
    lua_pushstring(L, "x");
    ScriptArgs args(L);
    // Exact comparison is fine here, since 0 and 0.25 are both represented exactly as floats.
    EXPECT_EQ(args.Float(1), 0.0f);
    EXPECT_EQ(args.Float(2), 0.25f);
    EXPECT_EQ(args.Float(3), 0.0f);
}

TEST_F(ScriptState, LongStringsAreCutOnACharacterBoundary) {
    // 5,000 bytes of double-byte characters: 63 bytes would end in a lone lead byte.
    std::string text;
    while (text.size() < 5000) text += "\x82\xa0";
    lua_pushlstring(L, text.data(), text.size());
    lua_pushnil(L);
    char field[64];
    ScriptArgs args(L);
    args.String(1, field, sizeof field);
    size_t length = std::strlen(field);
    // The 64-byte field has room for 63 bytes and the terminator. 31 whole characters take 62
    // bytes, and the byte left over cannot hold half of the next one.
    EXPECT_EQ(length, 62u);
    EXPECT_EQ(std::memcmp(field, text.data(), length), 0);
    // Filling the field first means that text left over from the earlier call, or a field never
    // written, cannot pass for the empty string.
    std::memset(field, 'z', sizeof field);
    EXPECT_STREQ(args.String(2, field, sizeof field), "");
}

// lua_pushstring copies the text into Lua, so the local field may go out of scope when the
// function returns.
int Echo(lua_State* L) {
    char field[32];
    lua_pushstring(L, ScriptArgs(L).String(1, field, sizeof field));
    return 1;
}

TEST_F(ScriptState, StringsReadNumbersAsTheirTextAndOtherValuesAsEmpty) {
    lua_register(L, "Echo", Echo);
    // The argument is pasted into the call, so an empty one gives Echo() with no argument at all.
    // Lua writes numbers with 14 significant digits, which is why 2^53, 9007199254740992, comes
    // back as 9.007199254741e+15.
    struct Case {
        const char* argument;
        const char* text;
    } cases[] = {
        {"1", "1"},         {"0", "0"},     {"-3", "-3"}, {"1.5", "1.5"}, {"2^53", "9.007199254741e+15"},
        {"'Stop'", "Stop"}, {"'12'", "12"}, {"nil", ""},  {"", ""},       {"{}", ""},
        {"true", ""},       {"Echo", ""},
    };
    for (const Case& c : cases) {
        std::string code = std::string("return Echo(") + c.argument + ")";
        ASSERT_EQ(luaL_loadstring(L, code.c_str()), 0);
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
        EXPECT_STREQ(lua_tostring(L, -1), c.text) << c.argument;
        lua_settop(L, 0);
    }
}

TEST_F(ScriptState, IndicesOutsideTheirRangeAreNoSuchSlot) {
    struct Case {
        double value;
        bool inRange;
    } cases[] = {{-1, false}, {0, true}, {255, true}, {256, false}};
    for (const Case& c : cases) {
        lua_settop(L, 0);
        lua_pushnumber(L, c.value);
        // -7 lies outside the range, so finding it afterwards shows that a refused index leaves
        // the caller's variable alone. Both limits, 0 and 255, are accepted.
        int32_t slot = -7;
        EXPECT_EQ(ScriptArgs(L).Index(1, 0, 255, slot), c.inRange) << c.value;
        EXPECT_EQ(slot, c.inRange ? static_cast<int32_t>(c.value) : -7);
    }
}

TEST_F(ScriptState, ColoursTakeTheLowByteOfEachOfARGB) {
    lua_pushnumber(L, 255);
    lua_pushnumber(L, 300);
    lua_pushnumber(L, 0);
    lua_pushnumber(L, -1);
    // The four arguments from index 1 are A, R, G and B: 255 gives FF, 300 is 0x12C and gives 2C,
    // 0 gives 00, and -1 gives FF.
    EXPECT_EQ(ScriptArgs(L).Colour(1), 0xFF2C00FFu);
    lua_settop(L, 0);
    // The return value is the number of zeros pushed, which is what a host function must return to
    // Lua as its result count.
    EXPECT_EQ(ScriptArgs(L).ReturnZeros(3), 3);
    ASSERT_EQ(lua_gettop(L), 3);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(lua_tonumber(L, k), 0.0);
}

// Returns 7 whatever it is given, so a 7 that comes back shows the script reached a host function.
int CountCalls(lua_State* L) {
    lua_pushnumber(L, 7);
    return 1;
}

// The tests pass this table's length as a literal 2, so adding an entry means changing those calls
// as well.
const HostFunction kTable[] = {{"First", CountCalls}, {"Second", CountCalls}};

class ScriptFiles : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        OpenLog(temp_.File("log.txt"));
    }
    void TearDown() override {
        CloseLog();
        StageFixture::TearDown();
    }
    // Called while the log is still open, so it relies on each logged line having reached the file
    // already.
    std::string LogText() {
        std::ifstream in(temp_.File("log.txt"), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::string Global(lua_State* L, const char* name) {
        lua_getglobal(L, name);
        // A missing global reads as "nil", the same text as a global holding the string "nil". The
        // copy is made before the pop, after which Lua may collect the string.
        std::string value = lua_isstring(L, -1) ? lua_tostring(L, -1) : lua_typename(L, lua_type(L, -1));
        lua_pop(L, 1);
        return value;
    }
};

TEST_F(ScriptFiles, HostFunctionsArriveOnlyAfterTheChunkRan) {
    PackWriter w;
    w.Add("Test\\Script.lua",
          "seenFirst = type(First)\n"
          "function Later() return First() end\n");
    Mount(w);
    lua_State* L = CreateScriptState("Test\\Script.lua", kTable, 2);
    ASSERT_NE(L, nullptr);
    // The chunk stored the type of First while it was loading, so "nil" proves the table was not
    // registered yet. Later looks First up when it is called, and by then it is there.
    EXPECT_EQ(Global(L, "seenFirst"), "nil");
    EXPECT_EQ(Global(L, "First"), "function");
    EXPECT_EQ(Global(L, "Second"), "function");
    EXPECT_EQ(Global(L, "Third"), "nil");
    ASSERT_TRUE(CallScript(L, "Later", {}, 1));
    EXPECT_EQ(lua_tonumber(L, 1), 7.0);
    lua_close(L);
}

TEST_F(ScriptFiles, AFailedLoadIsLoggedAndGivesNoState) {
    PackWriter w;
    w.Add("Test\\Broken.lua", "this is not lua");
    // The length is given explicitly, and these bytes begin with Lua's bytecode signature. Such a
    // file must be reported just like text that does not parse.
    w.Add("Test\\Binary.lua", std::string("\x1bLua\x51", 5));
    Mount(w);
    int status = 0;
    EXPECT_EQ(CreateScriptState("Test\\Broken.lua", kTable, 2, &status), nullptr);
    EXPECT_EQ(status, LUA_ERRSYNTAX);
    EXPECT_EQ(CreateScriptState("Test\\Binary.lua", kTable, 2, &status), nullptr);
    EXPECT_EQ(status, LUA_ERRSYNTAX);
    EXPECT_EQ(CreateScriptState("Test\\Missing.lua", kTable, 2, &status), nullptr);
    EXPECT_EQ(status, LUA_ERRFILE);
    std::string log = LogText();
    EXPECT_NE(log.find("Syntax Error : Test\\Broken.lua"), std::string::npos);
    EXPECT_NE(log.find("Syntax Error : Test\\Binary.lua"), std::string::npos);
    EXPECT_NE(log.find("File Error : Test\\Missing.lua"), std::string::npos);
}

// A callback returns a done flag and the next step. CallStep passes the flag on as its result and
// writes the step back; after an error or a missing function it returns false and sets the step to
// 0.
TEST_F(ScriptFiles, ACallbackErrorLeavesAnEmptyStackOneLogLineAndNotDone) {
    PackWriter w;
    w.Add("Test\\Steps.lua",
          "function ev_1(step) error('broken step') end\n"
          "function ev_2(step) return 0, step + 1 end\n"
          "function ev_3(step) return 1, 9 end\n");
    Mount(w);
    lua_State* L = CreateScriptState("Test\\Steps.lua", kTable, 2);
    ASSERT_NE(L, nullptr);
    int32_t step = 5;
    EXPECT_FALSE(CallStep(L, "ev_1", step));
    // The same failure is repeated on purpose: the search below must find its message in the log
    // once, not twice.
    EXPECT_FALSE(CallStep(L, "ev_1", step));
    EXPECT_EQ(step, 0);
    EXPECT_EQ(lua_gettop(L), 0);
    std::string log = LogText();
    size_t first = log.find("broken step");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("broken step", first + 1), std::string::npos) << log;

    step = 4;
    EXPECT_FALSE(CallStep(L, "ev_2", step));
    EXPECT_EQ(step, 5);
    EXPECT_TRUE(CallStep(L, "ev_3", step));
    EXPECT_EQ(step, 9);
    // A non-zero step makes the reset to 0 visible when the function does not exist.
    step = 3;
    EXPECT_FALSE(CallStep(L, "ev_missing", step));
    EXPECT_EQ(step, 0);
    EXPECT_EQ(lua_gettop(L), 0);
    lua_close(L);
}

}  // namespace
