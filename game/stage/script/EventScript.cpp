// The stage event script's Lua state.
#include "stage/script/EventScript.h"

#include <lua.hpp>

#include "engine/ScriptLoader.h"

lua_State* CreateEventScript(const char* path) {
    lua_State* L = luaL_newstate();
    if (!L)
        return nullptr;
    luaL_openlibs(L);
    int status = RunScriptFile(L, path);
    if (status != 0) {
        LogScriptStatus(status, path);
        lua_close(L);
        return nullptr;
    }
    return L;
}
