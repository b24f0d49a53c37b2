// The one caller of a script callback: the event pump's step protocol, the map callbacks, the
// effects' Proc and Draw and the agents' state functions all go through it.
#pragma once

#include <cstdint>
#include <initializer_list>

struct lua_State;

// Calls the global function name with the numbers args in protected mode and leaves exactly
// `results` results at stack positions 1..results for the caller, who clears the stack after
// reading them. Returns false with an empty stack when the function is missing (silently) or
// raised an error (its first error is logged, later ones of the same callback of this state are
// not, so a failing per-frame callback writes one line). The call is bounded as CallScriptState
// bounds it: a looping callback ends with an error.
bool CallScript(lua_State* L, const char* name, std::initializer_list<double> args, int results);

// The step protocol: calls name(step), reads (done, step) back as integers and clears the
// stack. A missing or failing callback is "not done" and its step reads 0.
bool CallStep(lua_State* L, const char* name, int32_t& step);
