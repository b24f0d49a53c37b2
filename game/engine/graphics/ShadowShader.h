// The shadow-map depth shader: "System\Shadow.fx", kind "Shadow".
#pragma once

#include "engine/graphics/BaseShader.h"

class ShadowShader : public BaseShader {
public:
    ShadowShader();
    ~ShadowShader() override {}
    void Load(gpu::Device* device) override;

    gpu::EffectHandle fAlphaThreshold;
};
