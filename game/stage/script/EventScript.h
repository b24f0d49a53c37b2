// The stage event script's Lua state and its 75 host functions.
#pragma once

#include <cstddef>

struct lua_State;
struct HostFunction;

const size_t kEventFunctionCount = 75;

// The event functions in registration order.
extern const HostFunction kEventFunctions[kEventFunctionCount];

// A new script state that has run the script at path; the event
// script's host functions are registered after a successful run. Null (logged) on failure.
lua_State* CreateEventScript(const char* path);
