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
#include "platform/os/Thread.h"

namespace {

BaseShader* Loaded(BaseShader* shader, gpu::Device* device) {
    shader->Load(device);
    shader->OnResetDevice();
    return shader;
}

}  // namespace

void Graphics::BuildShaderSet(BaseShader* set[kEffectShaders]) {
    set[0] = Loaded(new LambertShader, device);
    set[1] = Loaded(new ToonShader, device);
    set[2] = Loaded(new NoLightShader, device);
    set[3] = Loaded(new NoLightExShader, device);
    set[4] = Loaded(new ShadowShader, device);
    set[5] = Loaded(new BlurShader, device);
    set[6] = Loaded(new HDRMixShader, device);
    set[7] = Loaded(new SoftShadowShader, device);
}

void Graphics::AdoptShaderSet(BaseShader* set[kEffectShaders]) {
    lambertShader = set[0];
    toonShader = set[1];
    noLightShader = set[2];
    noLightExShader = set[3];
    shadowShader = set[4];
    blurShader = set[5];
    hdrMixShader = set[6];
    softShadowShader = set[7];
}

void Graphics::CreateShaders() {
    DeleteShaders();
    BaseShader* set[kEffectShaders];
    BuildShaderSet(set);
    AdoptShaderSet(set);
}

bool Graphics::StartShaderBuild() {
    shaderContext_ = device->CreateSharedContext();
    if (!shaderContext_)
        return false;
    shaderBuild_ = new os::Thread;
    if (!shaderBuild_->Start(&Graphics::BuildShadersAside, this, "SHADERS")) {
        delete shaderBuild_;
        shaderBuild_ = nullptr;
        device->DeleteSharedContext(shaderContext_);
        shaderContext_ = nullptr;
        return false;
    }
    return true;
}

uint32_t Graphics::BuildShadersAside(void* graphics) {
    Graphics* g = static_cast<Graphics*>(graphics);
    // The set is kept apart until the wait hands it over: nothing else sees half of it.
    if (g->device->MakeSharedCurrent(g->shaderContext_)) {
        g->BuildShaderSet(g->builtAside_);
        g->device->ReleaseSharedCurrent();
    }
    return 0;
}

bool Graphics::EndShaderBuild() {
    shaderBuild_->Join();
    delete shaderBuild_;
    shaderBuild_ = nullptr;
    device->DeleteSharedContext(shaderContext_);
    shaderContext_ = nullptr;
    // The set is made only once the thread holds the shared context.
    return builtAside_[0] != nullptr;
}

void Graphics::WaitForShaders() {
    if (!shaderBuild_)
        return;
    bool built = EndShaderBuild();
    DeleteShaders();
    if (built) {
        AdoptShaderSet(builtAside_);
        for (BaseShader*& s : builtAside_) s = nullptr;
    } else {
        // The thread could not take the shared context: the shaders are built here instead.
        CreateShaders();
    }
    currentShader = lambertShader;
}

void Graphics::DropShaderBuild() {
    if (!shaderBuild_)
        return;
    EndShaderBuild();
    for (BaseShader*& s : builtAside_) {
        delete s;
        s = nullptr;
    }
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
