// Script loader over Lua 5.1.
#include "engine/ScriptLoader.h"

#include <lua.hpp>

#include "engine/Log.h"
#include "engine/PackFile.h"
#include "engine/ScriptState.h"

// Takes a script from the packs to a finished run in a Lua state. RunScriptFile opens the packed
// file, has LoadSourceChunk compile it and runs the result through CallScriptState.
// LoadSourceChunk tells bytecode by its first byte and leaves either the compiled chunk or an
// error message on the Lua stack. LogScriptStatus turns a returned status into a log line.
int LoadSourceChunk(lua_State* L, const char* text, size_t length, const char* chunkName) {
    // Lua 5.1 does not verify bytecode, and a pack can arrive by download: source only.
    if (length > 0 && text[0] == LUA_SIGNATURE[0]) {
        lua_pushfstring(L, "%s: precompiled chunks are not accepted", chunkName);
        return LUA_ERRSYNTAX;
    }
    return luaL_loadbuffer(L, text, length, chunkName);
}

int RunScriptFile(lua_State* L, const char* path) {
    PackFile* file = OpenPackFile(path);
    if (!file) {
        return LUA_ERRFILE;
    }
    int status = LoadSourceChunk(L, reinterpret_cast<const char*>(file->data), file->size, path);
    // The text can be freed before the chunk runs, since loading has already compiled it; closing
    // here also covers a failed load.
    ClosePackFile(file);
    if (status != 0) {
        return status;
    }
    return CallScriptState(L, 0, 0);
}

void LogScriptStatus(int status, const char* path) {
    switch (status) {
        case 0:
            break;
        case LUA_ERRSYNTAX:
            LogPrintf("Syntax Error : %s\n", path);
            break;
        case LUA_ERRMEM:
            LogPrintf("Memory Allocation Error : %s\n", path);
            break;
        case LUA_ERRRUN:
            LogPrintf("Cannot Run : %s\n", path);
            break;
        case LUA_ERRFILE:
            LogPrintf("File Error : %s\n", path);
            break;
        default:
            LogPrintf("Error : %s\n", path);
            break;
    }
}
