// Loading the unlit scene shader with material colours (glow pass).
#include "engine/graphics/NoLightExShader.h"

// Adds no handles of its own: Load pairs the effect's parameter names with members that BaseShader
// already has.
NoLightExShader::NoLightExShader() : BaseShader() {}

void NoLightExShader::Load(gpu::Device* device) {
    // Compared with the table in LambertShader, vEyePos, vFogTexel and vFogColor2 are absent, so
    // no address is passed for the eye position.
    LoadEffect(device, "System\\NoLightEx.fx", "Scene",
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
               });
}
