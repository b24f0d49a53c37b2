// The Lambert-shaded scene shader: "System\Lambert.fx", kind "Scene".
#pragma once

#include "engine/graphics/BaseShader.h"

class LambertShader : public BaseShader {
public:
    LambertShader();
    ~LambertShader() override {}
    void Load(gpu::Device* device) override;

    gpu::EffectHandle vFogTexel;
    gpu::EffectHandle vFogColor2;
};
