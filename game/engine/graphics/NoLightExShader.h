// The unlit scene shader with material colours (glow pass): "System\NoLightEx.fx", kind "Scene".
#pragma once

#include "engine/graphics/BaseShader.h"

class NoLightExShader : public BaseShader {
public:
    NoLightExShader();
    ~NoLightExShader() override {}
    void Load(gpu::Device* device) override;
};
