// The bounds of every script state: a call that runs too long or a game that closes ends the
// running call with an ordinary Lua error, wherever the script's code runs (chunk, callback,
// metamethod, coroutine); allocations past the state's bound fail inside the script; load's
// reader leaks nothing when it raises; a failing callback writes one log line.
#include <gtest/gtest.h>
#include <malloc.h>

#include <fstream>
#include <lua.hpp>
#include <sstream>
#include <string>

#include "engine/Log.h"
#include "engine/PackWriter.h"
#include "engine/ScriptLoader.h"
#include "engine/ScriptState.h"
#include "stage/StageFixture.h"
#include "stage/script/CallStep.h"

namespace {

class ScriptBounds : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        OpenLog(temp_.File("log.txt"));
        L = NewScriptState();
        ASSERT_NE(L, nullptr);
    }
    void TearDown() override {
        if (L)
            lua_close(L);
        CloseLog();
        StageFixture::TearDown();
    }
    std::string LogText() {
        std::ifstream in(temp_.File("log.txt"), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Runs source as one call into the state: its status, and its error message or first result.
    int Run(const std::string& source, std::string& result, const char* chunk = "=test") {
        lua_settop(L, 0);
        int status = luaL_loadbuffer(L, source.data(), source.size(), chunk);
        if (status == 0)
            status = CallScriptState(L, 0, 1);
        result = lua_isstring(L, -1) ? lua_tostring(L, -1) : luaL_typename(L, -1);
        lua_settop(L, 0);
        return status;
    }
    static size_t Count(const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
    lua_State* L = nullptr;
};

TEST_F(ScriptBounds, ALoopIsEndedWhereverItRuns) {
    struct Case {
        const char* where;
        const char* source;
    } cases[] = {
        {"plain loop", "while true do end"},
        {"loop calling a function", "local function f() end while true do f() end"},
        {"metamethod", "local t = setmetatable({}, {__index = function() while true do end end}) return t.x"},
        {"tostring metamethod",
         "return tostring(setmetatable({}, {__tostring = function() while true do end end}))"},
        {"sort comparator", "table.sort({3, 2, 1}, function(a, b) while true do end end)"},
        {"gsub replacement", "return (string.gsub('abc', '.', function() while true do end end))"},
        {"coroutine.resume",
         "coroutine.resume(coroutine.create(function() while true do end end)) return 'no'"},
        {"coroutine.wrap", "coroutine.wrap(function() while true do end end)()"},
        {"coroutine made earlier",
         "co = coroutine.create(function() coroutine.yield() while true do end end) "
         "coroutine.resume(co) coroutine.resume(co) return 'no'"},
        {"loop catching its errors", "while true do pcall(function() while true do end end) end"},
        {"loop resuming new coroutines",
         "while true do coroutine.resume(coroutine.create("
         "function() while true do end end)) end"},
        {"error handler that loops",
         "while true do xpcall(function() while true do end end, "
         "function() while true do end end) end"},
        {"error handler of an ordinary error that loops",
         "xpcall(function() error('x') end, function() while true do end end) return 'no'"},
        {"loop inside loadstring", "loadstring('while true do end')()"},
    };
    for (const Case& c : cases) {
        std::string result;
        EXPECT_EQ(Run(c.source, result), LUA_ERRRUN) << c.where << ": " << result;
        EXPECT_NE(result.find("script ran too long"), std::string::npos) << c.where << ": " << result;
        // The state is whole: the next call runs as before.
        EXPECT_EQ(Run("return 'after'", result), 0) << c.where;
        EXPECT_EQ(result, "after") << c.where;
    }
    // xpcall still hands ordinary errors to the script's handler.
    std::string result;
    ASSERT_EQ(
        Run("return select(2, xpcall(function() error('x', 0) end, function(m) return 'handled ' .. m end))",
            result),
        0);
    EXPECT_EQ(result, "handled x");
}

TEST_F(ScriptBounds, TheBoundIsPerCallAndAScriptWithinItRunsUnchanged) {
    // Three calls of about half the bound each: together above it, each below.
    const std::string half = "local n = 0 for i = 1, " + std::to_string(kScriptCallInstructions / 8) +
                             " do n = n + 1 end return n";
    for (int call = 0; call < 3; ++call) {
        std::string result;
        ASSERT_EQ(Run(half, result), 0) << "call " << call << ": " << result;
        EXPECT_EQ(result, std::to_string(kScriptCallInstructions / 8));
    }
    // So does a coroutine that lives across calls, and one resumed within one.
    std::string result;
    ASSERT_EQ(Run("co = coroutine.wrap(function() for i = 1, 3 do coroutine.yield(i) end end)", result), 0);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(Run("return co()", result), 0) << result;
        EXPECT_EQ(result, std::to_string(i));
    }
    // A call ended for running too long leaves the next call its whole bound.
    ASSERT_EQ(Run("while true do end", result), LUA_ERRRUN);
    EXPECT_EQ(Run(half, result), 0) << result;
}

TEST_F(ScriptBounds, TheChunkAtLoadAndTheCallbacksAreBoundedAndLogOneLineNamingTheScript) {
    PackWriter w;
    w.Add("Test\\LoadLoop.lua", "while true do end\n");
    w.Add("Test\\StateLoop.lua",
          "function state_1()\n"
          "  while true do end\n"
          "end\n");
    Mount(w);
    lua_State* atLoad = NewScriptState();
    EXPECT_EQ(RunScriptFile(atLoad, "Test\\LoadLoop.lua"), LUA_ERRRUN);
    EXPECT_NE(
        std::string(lua_tostring(atLoad, -1)).find("[string \"Test\\LoadLoop.lua\"]:1: script ran too long"),
        std::string::npos);
    lua_close(atLoad);

    ASSERT_EQ(RunScriptFile(L, "Test\\StateLoop.lua"), 0);
    for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(CallScript(L, "state_1", {}, 0));
    EXPECT_EQ(lua_gettop(L), 0);
    std::string log = LogText();
    EXPECT_EQ(Count(log, "Script Error : [string \"Test\\StateLoop.lua\"]:2: script ran too long"), 1u)
        << log;
}

TEST_F(ScriptBounds, AClosingGameEndsTheRunningCallAtOnce) {
    app_->initialized = 1;
    app_->running = 1;
    std::string result;
    ASSERT_EQ(Run("local n = 0 for i = 1, 100000 do n = n + 1 end return n", result), 0) << result;
    // Cleared by the window's close: the call ends at the hook's next look, long before its bound.
    app_->running = 0;
    EXPECT_EQ(Run("n = 0 while true do n = n + 1 end", result), LUA_ERRRUN);
    EXPECT_NE(result.find("the game is closing"), std::string::npos) << result;
    lua_getglobal(L, "n");
    EXPECT_LT(lua_tonumber(L, -1), 10000.0);
    lua_pop(L, 1);
    // Before start-up has ended (and in a program without an App) nothing is stopped.
    app_->initialized = 0;
    EXPECT_EQ(Run("local n = 0 for i = 1, 100000 do n = n + 1 end return n", result), 0) << result;
}

TEST_F(ScriptBounds, ACallbackTheCloseEndsLogsNoScriptError) {
    ASSERT_EQ(luaL_dostring(L, "function state_1() while true do end end"), 0);
    app_->initialized = 1;
    app_->running = 0;
    EXPECT_FALSE(CallScript(L, "state_1", {}, 0));
    EXPECT_EQ(LogText().find("Script Error"), std::string::npos) << LogText();
    // Still running, the same loop is the script's own fault.
    app_->running = 1;
    EXPECT_FALSE(CallScript(L, "state_1", {}, 0));
    EXPECT_NE(LogText().find("Script Error"), std::string::npos) << LogText();
}

TEST_F(ScriptBounds, AnAllocationPastTheBoundFailsInsideTheScript) {
    struct Case {
        const char* what;
        const char* source;
    } cases[] = {
        {"a doubled string", "local s = 'x' while true do s = s .. s end"},
        {"a global doubled string", "big = 'x' while true do big = big .. big end"},
        {"string.rep", "return string.rep('x', 1e9)"},
        {"a growing table", "local t = {} for i = 1, 1e9 do t[i] = i end"},
        {"many strings", "local t = {} for i = 1, 1e9 do t[i] = tostring(i) .. 'abcdefgh' end"},
        {"gathered by load's reader", "return load(function() return string.rep('x', 1e6) end)"},
    };
    for (const Case& c : cases) {
        std::string result;
        EXPECT_EQ(Run(c.source, result), LUA_ERRMEM) << c.what << ": " << result;
        EXPECT_EQ(result, "not enough memory") << c.what;
        EXPECT_LE(size_t(lua_gc(L, LUA_GCCOUNT, 0)) * 1024, kScriptStateBytes) << c.what;
        EXPECT_EQ(Run("return 'after'", result), 0) << c.what << ": " << result;
    }
    // A script's own pcall sees it as an ordinary error.
    std::string result;
    ASSERT_EQ(Run("local ok, message = pcall(string.rep, 'x', 1e9) return message", result), 0);
    EXPECT_EQ(result, "not enough memory");
    // Between calls the host's pushes are never refused, even past the state's bound, while the
    // script's own allocations then fail.
    std::string hostText(kScriptStateBytes, 'h');
    for (const char* name : {"fromHost", "alsoFromHost"}) {
        lua_pushlstring(L, hostText.data(), hostText.size());
        lua_setglobal(L, name);
    }
    EXPECT_EQ(Run("return #fromHost + #alsoFromHost", result), 0);
    EXPECT_EQ(result, std::to_string(2 * hostText.size()));
    EXPECT_EQ(Run("return fromHost .. 'x'", result), LUA_ERRMEM);
}

TEST_F(ScriptBounds, AReaderThatRaisesLeaksNothing) {
    // Each load gathers a megabyte before its reader raises: before, the gathered text stayed on
    // the heap for good.
    const char* source =
        "local piece = string.rep('x', 1000000)\n"
        "for i = 1, 50 do\n"
        "  local n = 0\n"
        "  local ok, message = pcall(load, function()\n"
        "    n = n + 1\n"
        "    if n == 1 then return piece end\n"
        "    error('reader fails')\n"
        "  end)\n"
        "  assert(not ok and message:find('reader fails'), message)\n"
        "end\n"
        "return 'done'";
    std::string result;
    size_t before = mallinfo2().uordblks;
    ASSERT_EQ(Run(source, result), 0) << result;
    EXPECT_EQ(result, "done");
    lua_close(L);
    L = nullptr;
    size_t after = mallinfo2().uordblks;
    EXPECT_LT(after, before + (5u << 20)) << "heap grew by " << (after - before) << " bytes";
}

TEST_F(ScriptBounds, AFailingCallbackWritesOneLinePerCallbackOfAState) {
    PackWriter w;
    w.Add("Test\\Failing.lua",
          "n = 0\n"
          "function ev_1(step) n = n + 1 error('event ' .. n) end\n"
          "function state_2() n = n + 1 error('state ' .. n) end\n"
          "function Proc() n = n + 1 if n % 2 == 0 then error({}) end error('proc ' .. n) end\n"
          "function Fine() return 1 end\n");
    Mount(w);
    ASSERT_EQ(RunScriptFile(L, "Test\\Failing.lua"), 0);
    lua_State* other = NewScriptState();
    ASSERT_EQ(RunScriptFile(other, "Test\\Failing.lua"), 0);
    struct Case {
        lua_State* state;
        const char* callback;
        const char* firstLine;
    } cases[] = {
        {L, "ev_1", "Script Error : [string \"Test\\Failing.lua\"]:2: event 1"},
        {L, "state_2", "Script Error : [string \"Test\\Failing.lua\"]:3: state 61"},
        {L, "Proc", "Script Error : [string \"Test\\Failing.lua\"]:4: proc 121"},
        {other, "ev_1", "Script Error : [string \"Test\\Failing.lua\"]:2: event 1"},
    };
    for (const Case& c : cases) {
        for (int frame = 0; frame < 60; ++frame) {
            int32_t step = frame;
            EXPECT_FALSE(CallStep(c.state, c.callback, step));
            EXPECT_EQ(step, 0);
        }
        EXPECT_TRUE(CallScript(c.state, "Fine", {}, 1)) << "a working callback beside it";
        lua_settop(c.state, 0);
    }
    lua_close(other);
    std::string log = LogText();
    EXPECT_EQ(Count(log, "Script Error"), 4u) << log;
    for (const Case& c : cases) EXPECT_NE(log.find(c.firstLine), std::string::npos) << c.firstLine << log;
}

}  // namespace
