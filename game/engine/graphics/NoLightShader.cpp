// Loading the unlit scene shader of effects and orb trails.
#include "engine/graphics/NoLightShader.h"

NoLightShader::NoLightShader() : BaseShader() {}

void NoLightShader::Load(gpu::Device* device) {
    LoadEffect(device, "System\\NoLight.fx", "Scene",
               {
                   {"matWorld", &matWorld},
                   {"matVP", &matVP},
                   {"vFogParam", &vFogParam},
               });
}
