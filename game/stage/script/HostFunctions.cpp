// Registration of host functions and creation of the scripts' states.
#include "stage/script/HostFunctions.h"

#include <lua.hpp>

#include "engine/ScriptLoader.h"
#include "engine/ScriptState.h"

// Runs a script file in a fresh Lua state and, once that succeeds, publishes a table of C
// functions as globals; a failed state is closed here, a successful one passes to the caller.
void RegisterHostFunctions(lua_State* L, const HostFunction* table, size_t count) {
    for (size_t k = 0; k < count; ++k) {
        lua_pushcfunction(L, table[k].function);
        SetGlobalRaw(L, table[k].name);
    }
}

lua_State* CreateScriptState(const char* path, const HostFunction* table, size_t count, int* status) {
    lua_State* L = NewScriptState();
    int result = L ? RunScriptFile(L, path) : LUA_ERRMEM;
    if (status)
        *status = result;
    if (result != 0) {
        LogScriptStatus(result, path);
        if (L)
            lua_close(L);
        return nullptr;
    }
    // Drops whatever the chunk left on the stack.
    lua_settop(L, 0);
    RegisterHostFunctions(L, table, count);
    return L;
}
