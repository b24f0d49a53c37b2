// The blur post effect: "System\Blur.fx", kind "PostEffect".
#pragma once

#include "engine/graphics/BaseShader.h"

class BlurShader : public BaseShader {
public:
    BlurShader();
    ~BlurShader() override {}
    void Load(gpu::Device* device) override;
};
