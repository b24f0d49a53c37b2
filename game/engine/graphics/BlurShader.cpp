// Loading the blur post effect.
#include "engine/graphics/BlurShader.h"

// Passes the blur effect's file, kind and two parameter slots to BaseShader::LoadEffect, which
// does the loading.
BlurShader::BlurShader() : BaseShader() {}

void BlurShader::Load(gpu::Device* device) {
    LoadEffect(device, "System\\Blur.fx", "PostEffect",
               {
                   {"fTU", &fTU},
                   {"fTV", &fTV},
               });
}
