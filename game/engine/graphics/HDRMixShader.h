// The HDR glow mixing post effect: "System\HDRMix.fx", kind "PostEffect".
#pragma once

#include "engine/graphics/BaseShader.h"

class HDRMixShader : public BaseShader {
public:
    HDRMixShader();
    ~HDRMixShader() override {}
    void Load(gpu::Device* device) override;

    gpu::EffectHandle fMinLuminance;
    gpu::EffectHandle fMaxLuminance;
    gpu::EffectHandle fSaturation;
};
