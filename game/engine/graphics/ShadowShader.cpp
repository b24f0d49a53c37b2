// Loading the shadow-map depth shader.
#include "engine/graphics/ShadowShader.h"

// Adds an alpha threshold handle, null until Load passes its address along with those of the two
// matrix handles.
ShadowShader::ShadowShader() : BaseShader(), fAlphaThreshold(nullptr) {}

void ShadowShader::Load(gpu::Device* device) {
    LoadEffect(device, "System\\Shadow.fx", "Shadow",
               {
                   {"matWorld", &matWorld},
                   {"matVP", &matVP},
                   {"fAlphaThreshold", &fAlphaThreshold},
               });
}
