// Loading the unlit scene shader of effects and orb trails.
#include "engine/graphics/NoLightShader.h"

NoLightShader::NoLightShader() : BaseShader() {}

void NoLightShader::Load() {
    LoadEffect("System\\NoLight.fx", "Scene",
               {
                   {"matWorld", &matWorld},
                   {"matVP", &matVP},
                   {"vFogParam", &vFogParam},
               });
}
