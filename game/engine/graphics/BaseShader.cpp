// Loading effect-file shaders from the packs.
#include "engine/graphics/BaseShader.h"

#include <cstring>
#include <string>

#include "engine/Log.h"
#include "engine/PackFile.h"

// Builds a GPU effect from a pack file and wraps its use in drawing. LoadEffect comes first and
// fills the technique and the parameter handles; a frame then runs Begin, BeginPass, EndPass and
// End. After a failed load effect stays null, so the pass calls return kShaderFail and the others
// do nothing.
BaseShader::BaseShader()
    : kind{},
      effect(nullptr),
      technique(nullptr),
      matWorld(nullptr),
      matVP(nullptr),
      vEyePos(nullptr),
      vLight(nullptr),
      vColor(nullptr),
      vMaterial(nullptr),
      vLightColor(nullptr),
      vFogColor(nullptr),
      vFogParam(nullptr),
      fTU(nullptr),
      fTV(nullptr),
      matLPB(nullptr),
      vSplitDist(nullptr),
      nSplit(nullptr),
      fShadowTexel(nullptr),
      fShadowPower(nullptr) {}

BaseShader::~BaseShader() {
    delete effect;
}

void BaseShader::LoadEffect(gpu::Device* device, const char* path, const char* shaderKind,
                            HandleList handles) {
    // Stays empty when the pack file cannot be opened, so the log then names only the path.
    std::string errors;
    PackFile* file = OpenPackFile(path);
    if (file) {
        effect = gpu::Effect::Create(device, reinterpret_cast<const char*>(file->data), file->size, errors);
        ClosePackFile(file);
    }
    if (!effect) {
        LogPrintf("=== Error Report : %s ===\n", path);
        // The compiler's text is data, never a format.
        if (!errors.empty())
            LogPrintf("%s", errors.c_str());
        LogPrintf("\n");
    } else {
        technique = effect->GetTechniqueByName("Render");
        // Each pair is a parameter name and the address of the handle to fill.
        for (const auto& h : handles) *h.second = effect->GetParameterByName(h.first);
        effect->SetTechnique(technique);
    }
    strncpy(kind, shaderKind, kShaderKindSize - 1);
    // strncpy writes no terminator when shaderKind fills the space; longer names are cut.
    kind[kShaderKindSize - 1] = 0;
}

void BaseShader::OnResetDevice() {
    if (effect)
        effect->OnResetDevice();
}

int32_t BaseShader::Begin(unsigned* passes) {
    // Without an effect, passes is left unwritten: test the result before looping on it.
    return effect && effect->Begin(passes, 0) ? kShaderOk : kShaderFail;
}

int32_t BaseShader::End() {
    return effect && effect->End() ? kShaderOk : kShaderFail;
}

int32_t BaseShader::BeginPass(unsigned pass) {
    return effect && effect->BeginPass(pass) ? kShaderOk : kShaderFail;
}

int32_t BaseShader::EndPass() {
    return effect && effect->EndPass() ? kShaderOk : kShaderFail;
}

void BaseShader::SetWorld(gpu::Matrix world) {
    if (effect && matWorld)
        effect->SetMatrix(matWorld, world);
}
