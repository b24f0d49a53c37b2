// Loading the toon-shaded scene shader.
#include "engine/graphics/ToonShader.h"

// Binds the shader's parameters by handing LoadEffect a table of effect parameter names and handle
// addresses. The constructor nulls the three handles added here, so they hold a defined value
// before Load runs.
ToonShader::ToonShader() : BaseShader(), vCameraPos(nullptr), vFogTexel(nullptr), vFogColor2(nullptr) {}

void ToonShader::Load(gpu::Device* device) {
    // Handles without a declaration in ToonShader are inherited, and the last three rows are its
    // own. A new handle needs a row here as well as a member.
    LoadEffect(device, "System\\Toon.fx", "Scene",
               {
                   {"matWorld", &matWorld},
                   {"matVP", &matVP},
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
                   {"vCameraPos", &vCameraPos},
                   {"vFogTexel", &vFogTexel},
                   {"vFogColor2", &vFogColor2},
               });
}
