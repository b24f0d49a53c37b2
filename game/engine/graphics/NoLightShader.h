// The unlit scene shader of effects and orb trails: "System\NoLight.fx", kind "Scene".
#pragma once

#include "BaseShader.h"

class NoLightShader : public BaseShader {
public:
    NoLightShader();
    ~NoLightShader() override {}
    void Load() override;
};
