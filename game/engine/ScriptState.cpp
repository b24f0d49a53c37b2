// Script states with the game's library set. Packs can arrive by download or be replaced by
// hand and Lua 5.1 does not verify bytecode, so a script's reach is its host functions.
#include "engine/ScriptState.h"

#include <cstdio>
#include <cstdlib>
#include <lua.hpp>

#include "engine/App.h"
#include "engine/ScriptLoader.h"

namespace {

// Instructions between two looks of the count hook: rare enough to cost nothing, often enough
// that a closing game ends a running call at once.
const int kHookPeriod = 1000;
const int64_t kCallPeriods = kScriptCallInstructions / kHookPeriod;

// The bounds of one state, the userdata of its allocator (so every thread of the state finds
// them). Freed by the allocator with the state's last block.
struct ScriptBounds {
    lua_State* mainThread = nullptr;
    size_t used = 0;
    int64_t periodsLeft = kCallPeriods;
    int depth = 0;           // calls under way: the bounds hold only inside one
    bool tightened = false;  // the hook of the main thread looks at every instruction
};

void* BoundedAlloc(void* ud, void* block, size_t oldSize, size_t newSize) {
    ScriptBounds* bounds = static_cast<ScriptBounds*>(ud);
    if (newSize == 0) {
        std::free(block);
        bounds->used -= oldSize;
        if (bounds->used == 0)
            delete bounds;  // lua_close has freed the state itself
        return nullptr;
    }
    // Outside a call only the host allocates (setting globals, pushing arguments), unprotected:
    // a refusal there would end the program.
    if (newSize > oldSize && bounds->depth > 0 && bounds->used - oldSize + newSize > kScriptStateBytes)
        return nullptr;
    void* moved = std::realloc(block, newSize);
    if (moved)
        bounds->used = bounds->used - oldSize + newSize;
    else if (bounds->used == 0)
        delete bounds;  // the state's first block: lua_newstate gives up
    return moved;
}

ScriptBounds* BoundsOf(lua_State* L) {
    void* ud = nullptr;
    return lua_getallocf(L, &ud) == BoundedAlloc ? static_cast<ScriptBounds*>(ud) : nullptr;
}

// A call's bound is spent, or the game is closing: the running call is to end.
bool CallEnds(const ScriptBounds* bounds) {
    return bounds->periodsLeft <= 0 || GameClosing();
}

// Every thread of the state inherits it from the thread that made it (coroutines included).
void CountHook(lua_State* L, lua_Debug*) {
    ScriptBounds* bounds = BoundsOf(L);
    if (!bounds || bounds->depth == 0)
        return;
    --bounds->periodsLeft;
    if (!CallEnds(bounds))
        return;
    // From now on every instruction of this thread and of the main one fails, so neither a
    // script's own pcall nor a coroutine's resume carries on; the next call sets the period back.
    lua_sethook(L, CountHook, LUA_MASKCOUNT, 1);
    lua_sethook(bounds->mainThread, CountHook, LUA_MASKCOUNT, 1);
    bounds->tightened = true;
    luaL_where(L, 0);
    lua_pushstring(L, GameClosing() ? "script stopped: the game is closing" : "script ran too long");
    lua_concat(L, 2);
    lua_error(L);
}

// The message handler of BoundedXpcall: the script's own handler (its upvalue) is left out for
// the error that ends a call. That error is raised inside the count hook, where no hook runs,
// so a handler run there would run unbounded.
int BoundedMessageHandler(lua_State* L) {
    ScriptBounds* bounds = BoundsOf(L);
    if (bounds && CallEnds(bounds))
        return 1;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// xpcall (f, handler) as the base library's, its handler run through BoundedMessageHandler.
int BoundedXpcall(lua_State* L) {
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_pushcclosure(L, BoundedMessageHandler, 1);
    lua_insert(L, 1);
    int status = lua_pcall(L, 0, LUA_MULTRET, 1);
    lua_pushboolean(L, status == 0);
    lua_replace(L, 1);
    return lua_gettop(L);
}

int Panic(lua_State* L) {
    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", lua_tostring(L, -1));
    return 0;
}

void OpenLibrary(lua_State* L, lua_CFunction open, const char* name) {
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

void RemoveField(lua_State* L, const char* table, const char* field) {
    lua_getglobal(L, table);
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        lua_setfield(L, -2, field);
    }
    lua_pop(L, 1);
}

// Keeps only clock, time, date and difftime of os.
void TrimOs(lua_State* L) {
    static const char* const kKept[] = {"clock", "time", "date", "difftime"};
    lua_newtable(L);
    lua_getglobal(L, "os");
    for (const char* name : kKept) {
        lua_getfield(L, -1, name);
        lua_setfield(L, -3, name);
    }
    lua_pop(L, 1);
    lua_setglobal(L, "os");
}

// loadstring (text [, chunkname]) for source text only.
int SourceLoadString(lua_State* L) {
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const char* chunkName = luaL_optstring(L, 2, text);
    int status = LoadSourceChunk(L, text, length, chunkName);
    if (status != 0) {
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    return 1;
}

int RefuseChunk(lua_State* L, const char* chunkName) {
    lua_pushnil(L);
    lua_pushfstring(L, "%s: precompiled chunks are not accepted", chunkName);
    return 2;
}

// load (reader [, chunkname]) for source text only: the pieces are gathered, then checked. They
// are gathered in a Lua buffer: a reader that raises leaves them to the collector.
int SourceLoad(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* chunkName = luaL_optstring(L, 2, "=(load)");
    lua_settop(L, 2);
    luaL_Buffer text;
    luaL_buffinit(L, &text);
    bool first = true;
    for (;;) {
        lua_pushvalue(L, 1);
        lua_call(L, 0, 1);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        if (!lua_isstring(L, -1)) {
            lua_pushnil(L);
            lua_pushliteral(L, "reader function must return a string");
            return 2;
        }
        size_t length = 0;
        const char* piece = lua_tolstring(L, -1, &length);
        if (length == 0) {
            lua_pop(L, 1);
            break;
        }
        // Refused at its first byte, as the loader does: a reader that never ends cannot keep the
        // state gathering bytecode.
        if (first && piece[0] == LUA_SIGNATURE[0])
            return RefuseChunk(L, chunkName);
        first = false;
        luaL_addvalue(&text);
    }
    luaL_pushresult(&text);
    size_t length = 0;
    const char* source = lua_tolstring(L, -1, &length);
    int status = LoadSourceChunk(L, source, length, chunkName);
    if (status != 0) {
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    return 1;
}

}  // namespace

bool GameClosing() {
    return gApp && gApp->initialized && gApp->running == 0;
}

lua_State* NewScriptState() {
    // Freed by the allocator with the state's last block, also when the state cannot be made.
    lua_State* L = lua_newstate(BoundedAlloc, new ScriptBounds);
    if (!L)
        return nullptr;
    lua_atpanic(L, Panic);
    BoundsOf(L)->mainThread = L;
    OpenLibrary(L, luaopen_base, "");
    OpenLibrary(L, luaopen_table, LUA_TABLIBNAME);
    OpenLibrary(L, luaopen_string, LUA_STRLIBNAME);
    OpenLibrary(L, luaopen_math, LUA_MATHLIBNAME);
    OpenLibrary(L, luaopen_os, LUA_OSLIBNAME);
    TrimOs(L);
    RemoveField(L, "string", "dump");
    lua_pushnil(L);
    lua_setglobal(L, "dofile");
    lua_pushnil(L);
    lua_setglobal(L, "loadfile");
    lua_pushnil(L);
    lua_setglobal(L, "newproxy");
    lua_pushcfunction(L, SourceLoad);
    lua_setglobal(L, "load");
    lua_pushcfunction(L, SourceLoadString);
    lua_setglobal(L, "loadstring");
    lua_pushcfunction(L, BoundedXpcall);
    lua_setglobal(L, "xpcall");
    lua_settop(L, 0);
    lua_sethook(L, CountHook, LUA_MASKCOUNT, kHookPeriod);
    return L;
}

int CallScriptState(lua_State* L, int nargs, int nresults) {
    ScriptBounds* bounds = BoundsOf(L);
    if (!bounds)
        return lua_pcall(L, nargs, nresults, 0);
    if (bounds->depth++ == 0)
        bounds->periodsLeft = kCallPeriods;
    int status = lua_pcall(L, nargs, nresults, 0);
    if (--bounds->depth > 0)
        return status;
    if (bounds->tightened) {
        lua_sethook(L, CountHook, LUA_MASKCOUNT, kHookPeriod);
        bounds->tightened = false;
    }
    if (status == LUA_ERRMEM) {
        // What the failed call left is garbage now; a state at its bound would refuse the next
        // call's first allocations until the collector came round.
        lua_gc(L, LUA_GCCOLLECT, 0);
    }
    return status;
}

void SetGlobalRaw(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

void GetGlobalRaw(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}
