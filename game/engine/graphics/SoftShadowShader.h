// The soft-shadow post effect: "System\SoftShadow.fx", kind "PostEffect".
#pragma once

#include "BaseShader.h"

class SoftShadowShader : public BaseShader {
public:
    SoftShadowShader();
    ~SoftShadowShader() override {}
    void Load() override;
};
