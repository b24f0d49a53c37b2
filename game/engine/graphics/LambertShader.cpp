// Loading the Lambert-shaded scene shader.
#include "engine/graphics/LambertShader.h"

// Adds two fog handles to those of BaseShader, null until Load passes LoadEffect the parameter
// names with the addresses of their members.
LambertShader::LambertShader() : BaseShader(), vFogTexel(nullptr), vFogColor2(nullptr) {}

void LambertShader::Load(gpu::Device* device) {
    // Only the last two entries are members of this class; the others belong to BaseShader, so
    // code holding a BaseShader pointer can reach them.
    LoadEffect(device, "System\\Lambert.fx", "Scene",
               {
                   {"matWorld", &matWorld},
                   {"matVP", &matVP},
                   {"vEyePos", &vEyePos},
                   {"vLight", &vLight},
                   {"vColor", &vColor},
                   {"vMaterial", &vMaterial},
                   {"vLightColor", &vLightColor},
                   {"vFogColor", &vFogColor},
                   {"vFogParam", &vFogParam},
                   {"matLPB", &matLPB},
                   {"vSplitDist", &vSplitDist},
                   {"nSplit", &nSplit},
                   {"fShadowTexel", &fShadowTexel},
                   {"fShadowPower", &fShadowPower},
                   {"vFogTexel", &vFogTexel},
                   {"vFogColor2", &vFogColor2},
               });
}
