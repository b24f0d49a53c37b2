// The one maker of the game's Lua states.
#pragma once

struct lua_State;

// A new Lua 5.1 state with the libraries the game's scripts use: base, table, string and math,
// and of os only clock, time, date and difftime. Nothing reaches files, programs, the
// environment or bytecode: no io, package or debug library, no dofile, loadfile or string.dump,
// and load and loadstring refuse precompiled chunks as the pack loader does. Null when Lua
// cannot allocate the state.
lua_State* NewScriptState();
