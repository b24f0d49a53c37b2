// Effect types: loading, the per-frame callbacks and texture binding.
#include "stage/effect/EffectData.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <lua.hpp>

#include "engine/App.h"
#include "engine/ScriptLoader.h"
#include "engine/ScriptState.h"
#include "engine/graphics/Graphics.h"
#include "platform/gpu/VertexDeclaration.h"
#include "platform/os/AsciiText.h"
#include "stage/effect/EffectInstance.h"
#include "stage/effect/EffectTextureCache.h"
#include "stage/effect/PointListRegistry.h"
#include "stage/script/CallStep.h"
#include "stage/script/EffectScript.h"
#include "stage/script/HostFunctions.h"
#include "stage/script/ScriptArgs.h"

// Runs one Lua script per effect type as the behaviour of all its instances. Load opens the state
// and calls Init once; after that Proc and Draw copy an instance's fields into script globals and
// call the script, and only Proc copies them back. The instances of a type share that one state,
// so any other global a script sets carries over to the next instance. The current type and
// instance pointers are set before each script call. Textures are held per slot as references into
// a shared cache.
int32_t gEffectDataCount = 0;
gpu::VertexDeclaration* EffectVertexDecl = nullptr;
EffectData* gCurrentEffectType = nullptr;
EffectInstance* gCurrentEffectInstance = nullptr;

namespace {

const size_t kScriptPathSize = 260;

void SetNumber(lua_State* L, const char* global, double value) {
    lua_pushnumber(L, value);
    SetGlobalRaw(L, global);
}

// A global that is not a number reads 0; NaN reads 0 too.
double ReadNumber(lua_State* L, const char* global) {
    GetGlobalRaw(L, global);
    // The type is tested first because lua_tonumber would also convert a numeric string; here the
    // string "12" reads 0.
    double value = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : 0.0;
    lua_pop(L, 1);
    return std::isnan(value) ? 0.0 : value;
}

// Clamps before narrowing, since converting a double beyond the float range is undefined: 1e39
// becomes 3.4e38.
float ReadFloat(lua_State* L, const char* global) {
    double value = ReadNumber(L, global);
    if (value > 3.4e38)
        return 3.4e38f;
    if (value < -3.4e38)
        return -3.4e38f;
    return static_cast<float>(value);
}

void WriteInstance(lua_State* L, const EffectInstance& instance, bool withState) {
    // State goes in as 0 whatever the instance holds, so Proc reads back 0 unless the script
    // assigns it.
    if (withState)
        SetNumber(L, "State", 0);
    SetNumber(L, "Counter", instance.counter);
    SetNumber(L, "PosX", instance.pos[0]);
    SetNumber(L, "PosY", instance.pos[1]);
    SetNumber(L, "PosZ", instance.pos[2]);
    SetNumber(L, "Yaw", instance.ypr[0]);
    SetNumber(L, "Pitch", instance.ypr[1]);
    SetNumber(L, "Roll", instance.ypr[2]);
}

bool Runs(const EffectData& type, const EffectInstance* instance) {
    return instance && type.loaded && type.lua && instance->state == kEffectRunning;
}

}  // namespace

EffectData::EffectData() : name{}, loaded(0), lua(nullptr) {
    for (int i = 0; i < kEffectTextureSlots; ++i) {
        cacheIndex[i] = -1;
        texture[i] = nullptr;
    }
    // Tested before the count goes up, so only a type built while no other lives creates the
    // declaration. The offsets add up as 12 bytes of position, 4 of colour and 8 of texture
    // coordinate, giving the stride of 24.
    if (gEffectDataCount == 0 && gApp && gApp->graphics && gApp->graphics->device && !EffectVertexDecl) {
        EffectVertexDecl =
            new gpu::VertexDeclaration({{0, gpu::ElementType::Float3, gpu::ElementUsage::Position, 0},
                                        {12, gpu::ElementType::Color, gpu::ElementUsage::Color, 0},
                                        {16, gpu::ElementType::Float2, gpu::ElementUsage::TexCoord, 0}},
                                       24);
    }
    ++gEffectDataCount;
}

EffectData::~EffectData() {
    if (lua)
        lua_close(lua);
    lua = nullptr;
    PointListRegistry::FreeOwnedBy(this);
    for (int i = 0; i < kEffectTextureSlots; ++i) {
        EffectTextureCache::Release(cacheIndex[i]);
        cacheIndex[i] = -1;
        texture[i] = nullptr;
    }
    // Keeps the global from pointing at a destroyed type.
    if (gCurrentEffectType == this)
        gCurrentEffectType = nullptr;
    if (--gEffectDataCount == 0) {
        delete EffectVertexDecl;
        EffectVertexDecl = nullptr;
    }
}

int32_t EffectData::Load(const char* typeName) {
    // The longest name accepted has 63 characters, which leaves room for the terminator in the
    // copy below.
    if (!typeName || strnlen(typeName, kEffectNameSize) >= static_cast<size_t>(kEffectNameSize))
        return 0;
    std::strcpy(name, typeName);
    os::AsciiUpper(name);
    char path[kScriptPathSize];
    std::snprintf(path, sizeof(path), "Effect\\%s.lua", typeName);
    lua = NewScriptState();
    // A state that could not be created is reported as a memory error, so both failures share the
    // logging branch.
    int status = lua ? RunScriptFile(lua, path) : LUA_ERRMEM;
    if (status != 0) {
        LogScriptStatus(status, path);
        if (lua)
            lua_close(lua);
        lua = nullptr;
        return 0;
    }
    size_t count = 0;
    const HostFunction* table = EffectFunctionTable(count);
    // Registered after the file's top level has run, so a script can count on this table from Init
    // onward.
    RegisterHostFunctions(lua, table, count);
    gCurrentEffectType = this;
    gCurrentEffectInstance = nullptr;
    CallScript(lua, "Init", {}, 0);
    lua_settop(lua, 0);
    // Set only after Init; until then Proc and Draw return at once.
    loaded = 1;
    return 1;
}

void EffectData::Proc(EffectInstance* instance) {
    if (!Runs(*this, instance))
        return;
    gCurrentEffectType = this;
    gCurrentEffectInstance = instance;
    WriteInstance(lua, *instance, true);
    CallScript(lua, "Proc", {}, 0);
    instance->pos[0] = ReadFloat(lua, "PosX");
    instance->pos[1] = ReadFloat(lua, "PosY");
    instance->pos[2] = ReadFloat(lua, "PosZ");
    instance->ypr[0] = ReadFloat(lua, "Yaw");
    instance->ypr[1] = ReadFloat(lua, "Pitch");
    instance->ypr[2] = ReadFloat(lua, "Roll");
    // State and Counter come back as doubles and pass through ToInteger, while the position and
    // angles are clamped to floats.
    instance->state = ScriptArgs::ToInteger(ReadNumber(lua, "State"));
    instance->counter = ScriptArgs::ToInteger(ReadNumber(lua, "Counter"));
    lua_settop(lua, 0);
    gCurrentEffectInstance = nullptr;
}

void EffectData::Draw(EffectInstance* instance) {
    if (!Runs(*this, instance))
        return;
    gCurrentEffectType = this;
    gCurrentEffectInstance = instance;
    // Nothing is read back after Draw, so a script that changes PosX there does not move the
    // instance.
    WriteInstance(lua, *instance, false);
    CallScript(lua, "Draw", {}, 0);
    lua_settop(lua, 0);
    gCurrentEffectInstance = nullptr;
}

void EffectData::BindTexture(int32_t slot, const char* file) {
    if (slot < 0 || slot >= kEffectTextureSlots || !file)
        return;
    char key[kTexturePathSize + 1];
    int length = std::snprintf(key, sizeof(key), "Effect\\%s.dds", file);
    // snprintf returns the untruncated length, so a name too long for the key is refused rather
    // than bound under a shortened one.
    if (length < 0 || length >= kTexturePathSize)
        return;
    os::AsciiUpper(key);
    // Bind works on a copy, so a refused bind cannot disturb the slot's present texture.
    gpu::Texture* bound = texture[slot];
    int index = EffectTextureCache::Bind(key, &bound);
    if (index < 0)
        return;  // a full table leaves the slot as it was
    // The new reference is taken before the old one is given back, so rebinding the same
    // file never frees and reloads it.
    int previous = cacheIndex[slot];
    cacheIndex[slot] = index;
    texture[slot] = bound;
    EffectTextureCache::Release(previous);
}
