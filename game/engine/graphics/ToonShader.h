// The toon-shaded scene shader: "System\Toon.fx", kind "Scene".
#pragma once

#include "engine/graphics/BaseShader.h"

class ToonShader : public BaseShader {
public:
    ToonShader();
    ~ToonShader() override {}
    void Load(gpu::Device* device) override;

    gpu::EffectHandle vCameraPos;
    gpu::EffectHandle vFogTexel;
    gpu::EffectHandle vFogColor2;
};
