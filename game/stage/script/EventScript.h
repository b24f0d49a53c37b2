// The stage event script's Lua state.
#pragma once

struct lua_State;

// A new script state that has run the script at path; the event
// script's host functions are registered after a successful run. Null (logged) on failure.
lua_State* CreateEventScript(const char* path);
