// One registration table per script interface, and the state that has run a script file.
#pragma once

#include <cstddef>

struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);

struct HostFunction {
    const char* name;
    lua_CFunction function;
};

// Registers every (name, function) of the table as a global, in the table's order.
void RegisterHostFunctions(lua_State* L, const HostFunction* table, size_t count);

template <size_t N>
void RegisterHostFunctions(lua_State* L, const HostFunction (&table)[N]) {
    RegisterHostFunctions(L, table, N);
}

// A new script state that has run the chunk at path, with the interface's table registered
// only after the run, so the chunk's top level cannot call host functions. Null, with the
// status logged, when loading or running failed; status receives the loader's status.
lua_State* CreateScriptState(const char* path, const HostFunction* table, size_t count,
                             int* status = nullptr);
