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
#include "platform/gpu/Device.h"

namespace {

// Creates the effect shaders and deletes them again. Each new shader is loaded on the device and
// then gets OnResetDevice before its slot is filled. CreateShaders starts with DeleteShaders, so a
// repeated call replaces the old set; the slots must therefore be null or valid before the first
// call.
BaseShader* Loaded(BaseShader* shader, gpu::Device* device) {
    shader->Load(device);
    shader->OnResetDevice();
    return shader;
}

}  // namespace

void Graphics::CreateShaders() {
    DeleteShaders();
    lambertShader = Loaded(new LambertShader, device);
    toonShader = Loaded(new ToonShader, device);
    noLightShader = Loaded(new NoLightShader, device);
    noLightExShader = Loaded(new NoLightExShader, device);
    shadowShader = Loaded(new ShadowShader, device);
    blurShader = Loaded(new BlurShader, device);
    hdrMixShader = Loaded(new HDRMixShader, device);
    softShadowShader = Loaded(new SoftShadowShader, device);
}

void Graphics::DeleteShaders() {
    BaseShader** order[] = {&lambertShader, &toonShader, &noLightShader, &noLightExShader,
                            &shadowShader,  &blurShader, &hdrMixShader,  &softShadowShader};
    for (BaseShader** slot : order) {
        // currentShader only borrows one of these objects, so it is cleared before the delete
        // would leave it dangling.
        if (currentShader == *slot)
            currentShader = nullptr;
        delete *slot;
        *slot = nullptr;
    }
}
