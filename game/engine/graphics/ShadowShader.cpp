// Loading the shadow-map depth shader.
#include "engine/graphics/ShadowShader.h"

ShadowShader::ShadowShader() : BaseShader(), fAlphaThreshold(nullptr) {}

void ShadowShader::Load() {
    LoadEffect("System\\Shadow.fx", "Shadow",
               {
                   {"matWorld", &matWorld},
                   {"matVP", &matVP},
                   {"fAlphaThreshold", &fAlphaThreshold},
               });
}
