// The soft-shadow post effect: "System\SoftShadow.fx", kind "PostEffect".
#pragma once

#include "engine/graphics/BaseShader.h"

class SoftShadowShader : public BaseShader {
public:
    SoftShadowShader();
    ~SoftShadowShader() override {}
    void Load(gpu::Device* device) override;
};
