// Argument readers over the Lua 5.1 stack.
#include "stage/script/ScriptArgs.h"

#include <cmath>
#include <lua.hpp>

#include "platform/os/TextCodec.h"

ScriptArgs::ScriptArgs(lua_State* L) : L(L) {}

ScriptArgs::~ScriptArgs() {}

int32_t ScriptArgs::ToInteger(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// lua_tonumber is the Lua number conversion: numeric strings convert, anything else reads 0.
int32_t ScriptArgs::Integer(int index) const {
    return ToInteger(lua_tonumber(L, index));
}

float ScriptArgs::Float(int index) const {
    double value = lua_tonumber(L, index);
    if (std::isnan(value))
        return 0.0f;
    return static_cast<float>(value);
}

const char* ScriptArgs::String(int index, char* out, size_t capacity) const {
    if (capacity == 0)
        return out;
    // A number reads as its text, as lua_tolstring gives it (that converts the argument slot in
    // place, which is harmless here: host functions read their own arguments, never a key of a
    // table walk).
    size_t length = 0;
    const char* text = lua_isstring(L, index) ? lua_tolstring(L, index, &length) : nullptr;
    if (!text) {
        text = "";
        length = 0;
    }
    os::CopyCp932(out, capacity, text, length);
    return out;
}

bool ScriptArgs::Index(int index, int32_t first, int32_t last, int32_t& value) const {
    int32_t n = Integer(index);
    if (n < first || n > last)
        return false;
    value = n;
    return true;
}

uint32_t ScriptArgs::Colour(int index) const {
    uint32_t colour = 0;
    for (int k = 0; k < 4; ++k) colour = (colour << 8) | (static_cast<uint32_t>(Integer(index + k)) & 0xFFu);
    return colour;
}

int ScriptArgs::ReturnZeros(int count) const {
    for (int k = 0; k < count; ++k) lua_pushnumber(L, 0);
    return count;
}
