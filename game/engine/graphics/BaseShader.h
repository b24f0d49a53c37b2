// One effect-file shader of the game: its kind ("Scene", "Shadow" or "PostEffect"), the
// effect compiled from the packs, the technique "Render" and the handles of the parameters
// the drawing code sets (a handle its class does not fetch stays null).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "platform/gpu/Effect.h"

const int32_t kShaderOk = 0;
const int32_t kShaderFail = static_cast<int32_t>(0x80004005u);
const int kShaderKindSize = 32;

class BaseShader {
public:
    BaseShader();
    // Releases the effect.
    virtual ~BaseShader();
    // Loads the class's file for device; success shows as a non-null effect.
    virtual void Load(gpu::Device* device) = 0;

    void OnResetDevice();
    int32_t Begin(unsigned* passes);
    int32_t End();
    int32_t BeginPass(unsigned pass);
    int32_t EndPass();
    void SetWorld(gpu::Matrix world);

    char kind[kShaderKindSize];
    gpu::Effect* effect;
    gpu::EffectHandle technique;
    gpu::EffectHandle matWorld;
    gpu::EffectHandle matVP;
    gpu::EffectHandle vEyePos;
    gpu::EffectHandle vLight;
    gpu::EffectHandle vColor;
    gpu::EffectHandle vMaterial;
    gpu::EffectHandle vLightColor;
    gpu::EffectHandle vFogColor;
    gpu::EffectHandle vFogParam;
    gpu::EffectHandle fTU;
    gpu::EffectHandle fTV;
    gpu::EffectHandle matLPB;
    gpu::EffectHandle vSplitDist;
    gpu::EffectHandle nSplit;
    gpu::EffectHandle fShadowTexel;
    gpu::EffectHandle fShadowPower;

protected:
    using HandleList = std::initializer_list<std::pair<const char*, gpu::EffectHandle*>>;
    // The steps every class shares: the file from the packs, the error report, the technique,
    // the handles in the order given, and the kind (also after a failure).
    void LoadEffect(gpu::Device* device, const char* path, const char* shaderKind, HandleList handles);
};
