// The library set of every script state: what reaches files, programs, the environment or bytecode
// is an ordinary Lua error or nil, and the libraries the scripts use work.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <lua.hpp>
#include <string>

#include "TempFolder.h"
#include "engine/ScriptState.h"

namespace {

// lua_dump may hand over a chunk in several pieces, so each one is appended to the string behind
// out. Returning 0 lets the dump go on; any other value would stop it.
int CollectChunk(lua_State*, const void* data, size_t size, void* out) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
    return 0;
}

// Real bytecode, made in a state with the full standard library.
std::string Bytecode(const char* source) {
    // A source that does not compile leaves code empty, which SetUp asserts against. Compiling is
    // enough for the dump, so the source is not run here.
    lua_State* full = luaL_newstate();
    std::string code;
    if (luaL_loadstring(full, source) == 0)
        lua_dump(full, CollectChunk, &code);
    lua_close(full);
    return code;
}

// lstat looks at the path itself, so even a symbolic link whose target is gone counts as existing.
bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

class ScriptSandbox : public ::testing::Test {
protected:
    // marker_ is only a path and must not come into being, while keep_ is a real file that must
    // survive. The snippets get both paths and the compiled chunk as globals.
    void SetUp() override {
        L = NewScriptState();
        ASSERT_NE(L, nullptr);
        marker_ = temp_.File("marker");
        keep_ = temp_.File("keep");
        // The temporary stream closes at the end of this statement, so the file is on disk before
        // a snippet runs.
        std::ofstream(keep_) << "kept";
        lua_pushstring(L, marker_.c_str());
        lua_setglobal(L, "MARKER");
        lua_pushstring(L, keep_.c_str());
        lua_setglobal(L, "KEEP");
        std::string code = Bytecode("MARKER_RAN = true return 1");
        ASSERT_FALSE(code.empty());
        // Bytecode holds zero bytes, so it needs the call that takes a length; lua_pushstring
        // would cut it at the first zero.
        lua_pushlstring(L, code.data(), code.size());
        lua_setglobal(L, "BYTECODE");
    }
    void TearDown() override { lua_close(L); }

    // Runs a snippet: status 0 and its first result, or the error message.
    int Run(const std::string& snippet, std::string& result) {
        int status = luaL_loadstring(L, snippet.c_str());
        if (status == 0)
            status = lua_pcall(L, 0, 1, 0);
        // Either way one value is on top: lua_pcall pads or trims the results to one, and a
        // failure leaves its message. Numbers come back as text, while a boolean or a table gives
        // just its type name.
        result = lua_isnil(L, -1) ? "nil" : lua_isstring(L, -1) ? lua_tostring(L, -1) : luaL_typename(L, -1);
        lua_settop(L, 0);
        return status;
    }

    TempFolder temp_;
    std::string marker_;
    std::string keep_;
    lua_State* L = nullptr;
};

TEST_F(ScriptSandbox, WhatReachesTheSystemIsNilOrAnOrdinaryError) {
    const char* refused[] = {
        "return os.execute('touch ' .. MARKER)",
        "return io.open(MARKER, 'w')",
        "return io.popen('touch ' .. MARKER)",
        "return require('os')",
        "return package.loadlib('libc.so.6', 'system')",
        "return dofile(MARKER)",
        "return loadfile(MARKER)",
        "return loadstring(string.dump(function() end))",
        "return loadstring(BYTECODE)",
        "local sent = false\n"
        "return load(function() if sent then return nil end sent = true return BYTECODE end)",
        "return debug.getinfo(1)",
        "return os.remove(KEEP)",
        "return os.rename(KEEP, MARKER)",
        "return os.getenv('HOME')",
        "return os.tmpname()",
        "return os.exit(3)",
        "return getfenv(0).io",
    };
    for (const char* snippet : refused) {
        std::string result;
        int status = Run(snippet, result);
        // A snippet that does not compile gives LUA_ERRSYNTAX and fails here, so a typing mistake
        // is not taken for a refusal. A loader that returns nil and a message passes with status
        // 0, since only the first result is kept.
        EXPECT_TRUE(status == LUA_ERRRUN || (status == 0 && result == "nil")) << snippet << " -> " << result;
        EXPECT_FALSE(Exists(marker_)) << snippet;
        EXPECT_TRUE(Exists(keep_)) << snippet;
    }
    lua_getglobal(L, "MARKER_RAN");
    EXPECT_TRUE(lua_isnil(L, -1)) << "no bytecode ran";
}

TEST_F(ScriptSandbox, BytecodeIsRefusedWithTheLoadersMessage) {
    const char* loaders[] = {
        "local f, message = loadstring(BYTECODE, 'chunk') return message",
        "local sent = false\n"
        "local f, message = load(function() if sent then return nil end sent = true return BYTECODE end, "
        "'chunk')\n"
        "return message",
        // Pieces: the signature byte alone first must not slip past the check.
        "local pieces = {BYTECODE:sub(1, 1), BYTECODE:sub(2)}\n"
        "local k = 0\n"
        "local f, message = load(function() k = k + 1 return pieces[k] end, 'chunk')\n"
        "return message",
        // A reader that hands out bytecode for ever is refused at its first piece.
        "local f, message = load(function() return BYTECODE end, 'chunk') return message",
    };
    for (const char* snippet : loaders) {
        std::string result;
        // Status 0 is required because a loader has to return nil and the message; if it raised an
        // error, the snippet would never reach its return.
        ASSERT_EQ(Run(snippet, result), 0) << snippet;
        EXPECT_NE(result.find("chunk: precompiled chunks are not accepted"), std::string::npos) << result;
    }
}

TEST_F(ScriptSandbox, TheScriptsLibrariesWork) {
    const char* working[] = {
        "return math.sin(0) == 0 and math.floor(2.5) == 2",
        "return string.format('%d-%s', 3, 'x') == '3-x' and ('abc'):upper() == 'ABC'",
        "local t = {} table.insert(t, 5) return t[1] == 5",
        "return type(os.clock()) == 'number' and type(os.time()) == 'number'",
        "return type(os.date('%Y')) == 'string' and os.difftime(2, 1) == 1",
        "return loadstring('return 1 + 1')() == 2",
        "local s = 'return 7' return load(function() local p = s s = nil return p end)() == 7",
        "return pcall(error, 'x') == false and select('#', 1, 2) == 2",
    };
    for (const char* snippet : working) {
        // Run would turn true and false alike into "boolean", so these snippets are called
        // directly and their result is read as a truth value.
        ASSERT_EQ(luaL_loadstring(L, snippet), 0) << snippet;
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << snippet << " -> " << lua_tostring(L, -1);
        EXPECT_TRUE(lua_toboolean(L, -1)) << snippet;
        lua_settop(L, 0);
    }
}

}  // namespace
