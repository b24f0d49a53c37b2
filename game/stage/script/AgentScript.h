// The agents' script interface: the state of an agent script and its 94 host functions.
#pragma once

#include <cstddef>

struct lua_State;
struct HostFunction;

const size_t kAgentFunctionCount = 94;

// The agent functions in registration order.
extern const HostFunction kAgentFunctions[kAgentFunctionCount];

// Creates the state of the agent script at path in *owner (null, with the failure logged,
// when the script cannot be loaded or run). The functions are registered after the chunk ran.
bool CreateAgentScript(const char* path, lua_State** owner);
