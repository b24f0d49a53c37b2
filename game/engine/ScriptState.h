// The one maker of the game's Lua states.
#pragma once

struct lua_State;

#include <cstddef>
#include <cstdint>

// One call into a script state (the chunk, or a callback with everything it resumes) runs at most
// this many Lua instructions. The demo's largest call runs about 600 (its chunks and callbacks
// mostly under 100), and a loop ended here costs a frame some tens of milliseconds.
constexpr int64_t kScriptCallInstructions = 4000000;
// A script state's own memory, past which its allocations fail as Lua's do ("not enough memory").
// The demo's largest state peaks at about 62 KB.
constexpr size_t kScriptStateBytes = size_t(16) << 20;

// A new Lua 5.1 state with the libraries the game's scripts use: base, table, string and math,
// and of os only clock, time, date and difftime. Nothing reaches files, programs, the
// environment or bytecode: no io, package or debug library, no dofile, loadfile or string.dump,
// and load and loadstring refuse precompiled chunks as the pack loader does. No newproxy either,
// so no script code runs inside the collector outside a call; xpcall's handler is left out for
// the error that ends a call. Its calls are bounded (see CallScriptState). Null when Lua cannot
// allocate the state.
lua_State* NewScriptState();

// lua_pcall for every call into a script state: on a state of NewScriptState the call ends
// with an ordinary Lua error once it has run kScriptCallInstructions instructions, or at once
// when the game is closing (App::running cleared), and the script's allocations past
// kScriptStateBytes fail. Between calls the host's own pushes are never refused. Calls made
// from inside a call share its bound.
int CallScriptState(lua_State* L, int nargs, int nresults);

// Whether the game is closing (start-up ended and App::running cleared): every call is being
// ended, and a call that fails now failed for that, not for a fault of its script.
bool GameClosing();

// The globals the host writes and reads outside a call (the agents' and effects' variables, the
// host functions): raw, so that a metatable a script set on its globals runs no script code
// where no bound holds. SetGlobalRaw pops the value on top of the stack; GetGlobalRaw pushes one.
void SetGlobalRaw(lua_State* L, const char* name);
void GetGlobalRaw(lua_State* L, const char* name);
