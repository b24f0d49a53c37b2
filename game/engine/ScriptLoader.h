// Loads a Lua chunk from the packs into a Lua state and runs it.
#pragma once

#include <cstddef>

struct lua_State;

// Status as Lua reports it: 0 success, 2 run error, 3 syntax error, 4 memory error, 5 error
// in the error handler, 6 not in the packs. Precompiled chunks are refused as syntax errors.
int RunScriptFile(lua_State* L, const char* path);
// Loads source text as a chunk (not run); precompiled chunks are refused as syntax errors
// with a message naming the chunk.
int LoadSourceChunk(lua_State* L, const char* text, size_t length, const char* chunkName);
// Logs a failed status in the callers' words ("Syntax Error : %s\n", ...); nothing for 0.
void LogScriptStatus(int status, const char* path);
