// Creating and deleting the eight effect shaders of Graphics.
#include "BlurShader.h"
#include "Graphics.h"
#include "HDRMixShader.h"
#include "LambertShader.h"
#include "NoLightExShader.h"
#include "NoLightShader.h"
#include "ShadowShader.h"
#include "SoftShadowShader.h"
#include "ToonShader.h"

namespace {

BaseShader* Loaded(BaseShader* shader) {
    shader->Load();
    shader->OnResetDevice();
    return shader;
}

}  // namespace

void Graphics::CreateShaders() {
    DeleteShaders();
    lambertShader = Loaded(new LambertShader);
    toonShader = Loaded(new ToonShader);
    noLightShader = Loaded(new NoLightShader);
    noLightExShader = Loaded(new NoLightExShader);
    shadowShader = Loaded(new ShadowShader);
    blurShader = Loaded(new BlurShader);
    hdrMixShader = Loaded(new HDRMixShader);
    softShadowShader = Loaded(new SoftShadowShader);
}

void Graphics::DeleteShaders() {
    BaseShader** order[] = {&lambertShader, &toonShader, &noLightShader, &noLightExShader,
                            &shadowShader,  &blurShader, &hdrMixShader,  &softShadowShader};
    for (BaseShader** slot : order) {
        if (currentShader == *slot)
            currentShader = nullptr;
        delete *slot;
        *slot = nullptr;
    }
}
