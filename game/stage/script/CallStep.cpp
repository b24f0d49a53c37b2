// Protected calls of script callbacks.
#include "stage/script/CallStep.h"

#include <lua.hpp>

#include "engine/Log.h"
#include "engine/ScriptState.h"
#include "stage/script/ScriptArgs.h"

namespace {

// Registry key of the table of the callbacks of a state that have logged an error.
const char kLoggedKey[] = "qm.loggedCallbacks";

// One line per callback of a state, whatever its later messages say: a failing per-frame
// callback whose message changes (a counter in it) does not fill the log.
void LogOnce(lua_State* L, const char* name) {
    lua_getfield(L, LUA_REGISTRYINDEX, kLoggedKey);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, kLoggedKey);
    }
    lua_getfield(L, -1, name);
    bool logged = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (!logged) {
        const char* message = lua_tostring(L, -2);
        LogPrintf("Script Error : %s\n", message ? message : "(error object is not a string)");
        lua_pushboolean(L, 1);
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 1);
}

}  // namespace

bool CallScript(lua_State* L, const char* name, std::initializer_list<double> args, int results) {
    if (!L)
        return false;
    lua_settop(L, 0);
    GetGlobalRaw(L, name);
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, 0);
        return false;
    }
    for (double value : args) lua_pushnumber(L, value);
    if (CallScriptState(L, static_cast<int>(args.size()), results) != 0) {
        // A callback on another thread (an effect's) cut short by the close is no script's fault.
        if (!GameClosing())
            LogOnce(L, name);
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
