// The Lambert-shaded scene shader: "System\Lambert.fx", kind "Scene".
#pragma once

#include "BaseShader.h"

class LambertShader : public BaseShader {
public:
    LambertShader();
    ~LambertShader() override {}
    void Load() override;

    gpu::EffectHandle vFogTexel;
    gpu::EffectHandle vFogColor2;
};
