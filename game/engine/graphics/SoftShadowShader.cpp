// Loading the soft-shadow post effect.
#include "engine/graphics/SoftShadowShader.h"

// Load asks for just the two texel size handles, which DrawScreenPass sets from the source
// texture.
SoftShadowShader::SoftShadowShader() : BaseShader() {}

void SoftShadowShader::Load(gpu::Device* device) {
    LoadEffect(device, "System\\SoftShadow.fx", "PostEffect",
               {
                   {"fTU", &fTU},
                   {"fTV", &fTV},
               });
}
