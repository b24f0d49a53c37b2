// The unlit scene shader of effects and orb trails: "System\NoLight.fx", kind "Scene".
#pragma once

#include "engine/graphics/BaseShader.h"

class NoLightShader : public BaseShader {
public:
    NoLightShader();
    ~NoLightShader() override {}
    void Load(gpu::Device* device) override;
};
