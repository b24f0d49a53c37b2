// Creating and deleting the eight effect shaders of Graphics.
#include "engine/graphics/BlurShader.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/HDRMixShader.h"
#include "engine/graphics/LambertShader.h"
#include "engine/graphics/NoLightExShader.h"
#include "engine/graphics/NoLightShader.h"
#include "engine/graphics/ShadowShader.h"
#include "engine/graphics/SoftShadowShader.h"
#include "engine/graphics/ToonShader.h"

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
