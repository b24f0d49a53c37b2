// Script states with the game's library set. Packs can arrive by download or be replaced by
// hand and Lua 5.1 does not verify bytecode, so a script's reach is its host functions.
#include "engine/ScriptState.h"

#include <lua.hpp>
#include <string>

#include "engine/ScriptLoader.h"

namespace {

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

// load (reader [, chunkname]) for source text only: the pieces are gathered, then checked.
int SourceLoad(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* chunkName = luaL_optstring(L, 2, "=(load)");
    std::string text;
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
        if (text.empty() && piece[0] == LUA_SIGNATURE[0])
            return RefuseChunk(L, chunkName);
        text.append(piece, length);
        lua_pop(L, 1);
    }
    int status = LoadSourceChunk(L, text.data(), text.size(), chunkName);
    if (status != 0) {
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    return 1;
}

}  // namespace

lua_State* NewScriptState() {
    lua_State* L = luaL_newstate();
    if (!L)
        return nullptr;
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
    lua_pushcfunction(L, SourceLoad);
    lua_setglobal(L, "load");
    lua_pushcfunction(L, SourceLoadString);
    lua_setglobal(L, "loadstring");
    lua_settop(L, 0);
    return L;
}
