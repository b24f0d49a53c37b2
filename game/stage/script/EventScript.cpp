// The stage event script's Lua state.
#include "stage/script/EventScript.h"

#include "stage/script/HostFunctions.h"

lua_State* CreateEventScript(const char* path) {
    return CreateScriptState(path, nullptr, 0);
}
