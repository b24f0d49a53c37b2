// Typed, bounded readers of a host function's arguments, shared by the script interfaces.
#pragma once

#include <cstddef>
#include <cstdint>

struct lua_State;

class ScriptArgs {
public:
    explicit ScriptArgs(lua_State* L);
    virtual ~ScriptArgs();

    // A number truncated toward zero and saturated to int32; NaN and non-numbers read 0.
    int32_t Integer(int index) const;
    // A number as float; NaN and non-numbers read 0.
    float Float(int index) const;
    // Copies the argument into out (at most capacity - 1 bytes, cut on a character boundary);
    // numbers read as their text ("%.14g", as Lua prints them); nil and other values read "".
    // Returns out.
    const char* String(int index, char* out, size_t capacity) const;
    // True when the integer argument lies in first..last (stored in value); otherwise there is
    // no such slot and value is left alone.
    bool Index(int index, int32_t first, int32_t last, int32_t& value) const;
    // Four integers A, R, G, B from index on, each contributing its low 8 bits, as ARGB.
    uint32_t Colour(int index) const;
    // Pushes count zeros: an empty slot gives 0 for each result.
    int ReturnZeros(int count) const;

    // The integer conversion of Integer, for numbers read back from a script's globals.
    static int32_t ToInteger(double value);

private:
    lua_State* L;
};
