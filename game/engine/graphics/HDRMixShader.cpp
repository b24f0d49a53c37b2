// Loading the HDR glow mixing post effect.
#include "engine/graphics/HDRMixShader.h"

// Starts its three own handles at null, then has Load pair each effect parameter name with the
// member for its handle, including the texel size handles of BaseShader.
HDRMixShader::HDRMixShader()
    : BaseShader(), fMinLuminance(nullptr), fMaxLuminance(nullptr), fSaturation(nullptr) {}

void HDRMixShader::Load(gpu::Device* device) {
    LoadEffect(device, "System\\HDRMix.fx", "PostEffect",
               {
                   {"fTU", &fTU},
                   {"fTV", &fTV},
                   {"fMinLuminance", &fMinLuminance},
                   {"fMaxLuminance", &fMaxLuminance},
                   {"fSaturation", &fSaturation},
               });
}
