// An effect type: one "Effect\<name>.lua" script, loaded once per stage, whose Proc and Draw
// callbacks move and draw every instance of the type.
#pragma once

#include <cstdint>

struct lua_State;
struct EffectInstance;
namespace gpu {
class Texture;
class VertexDeclaration;
}  // namespace gpu

const int kEffectNameSize = 64;
const int kEffectTextureSlots = 8;

class EffectData {
public:
    EffectData();
    // Closes the script, gives back the texture references, and with the last type the shared
    // vertex declaration.
    virtual ~EffectData();

    // Runs "Effect\<name>.lua", registers the host functions and calls Init. 1 loaded, 0 failed
    // (logged); a name that does not fit the name field is refused.
    int32_t Load(const char* name);
    // One frame of a running instance: globals in, Proc, globals back.
    void Proc(EffectInstance* instance);
    // Draws a running instance (one effect pass).
    void Draw(EffectInstance* instance);
    // Binds texture slot (0 to 7) to "Effect\<file>.dds" through the effect texture cache.
    void BindTexture(int32_t slot, const char* file);

    char name[kEffectNameSize];
    int32_t loaded;
    lua_State* lua;
    int32_t cacheIndex[kEffectTextureSlots];
    gpu::Texture* texture[kEffectTextureSlots];

private:
    EffectData(const EffectData&) = delete;
    EffectData& operator=(const EffectData&) = delete;
};

// The number of live types; the first creates EffectVertexDecl and the last releases it.
extern int32_t gEffectDataCount;
// The layout of every effect vertex (position, BGRA colour, one texture coordinate; 24 bytes);
// null while no type lives (or without a device).
extern gpu::VertexDeclaration* EffectVertexDecl;
// The type whose script runs, and the instance whose Proc or Draw runs (null during Init).
extern EffectData* gCurrentEffectType;
extern EffectInstance* gCurrentEffectInstance;
