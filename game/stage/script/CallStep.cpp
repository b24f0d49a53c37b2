// Protected calls of script callbacks.
#include "stage/script/CallStep.h"

#include <cstring>
#include <lua.hpp>

#include "engine/Log.h"
#include "stage/script/ScriptArgs.h"

namespace {

// Registry key of the last error message logged for a state.
const char kLastErrorKey[] = "qm.lastCallbackError";

void LogOnce(lua_State* L) {
    const char* message = lua_tostring(L, -1);
    if (!message)
        message = "(error object is not a string)";
    lua_getfield(L, LUA_REGISTRYINDEX, kLastErrorKey);
    const char* last = lua_tostring(L, -1);
    bool repeated = last && std::strcmp(last, message) == 0;
    lua_pop(L, 1);
    if (repeated)
        return;
    LogPrintf("Script Error : %s\n", message);
    lua_pushstring(L, message);
    lua_setfield(L, LUA_REGISTRYINDEX, kLastErrorKey);
}

}  // namespace

bool CallScript(lua_State* L, const char* name, std::initializer_list<double> args, int results) {
    if (!L)
        return false;
    lua_settop(L, 0);
    lua_getglobal(L, name);
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, 0);
        return false;
    }
    for (double value : args) lua_pushnumber(L, value);
    if (lua_pcall(L, static_cast<int>(args.size()), results, 0) != 0) {
        LogOnce(L);
        lua_settop(L, 0);
        return false;
    }
    return true;
}

bool CallStep(lua_State* L, const char* name, int32_t& step) {
    int32_t done = 0;
    int32_t next = 0;
    if (CallScript(L, name, {static_cast<double>(step)}, 2)) {
        done = ScriptArgs::ToInteger(lua_tonumber(L, 1));
        next = ScriptArgs::ToInteger(lua_tonumber(L, 2));
    }
    if (L)
        lua_settop(L, 0);
    step = next;
    return done != 0;
}
