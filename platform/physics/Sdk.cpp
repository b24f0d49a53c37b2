// The physics SDK object and its factory.
#include "platform/physics/Sdk.h"

#include <algorithm>

#include "platform/physics/OutputStream.h"
#include "platform/physics/PhysMath.h"
#include "platform/physics/Scene.h"

namespace phys {

namespace {

const float kDefaultSkinWidth = 0.025f;
bool gSdkFails = false;
bool gSceneFails = false;

// Gravity may be zero but not infinite or NaN. The finite test on maxTimestep matters because
// infinity would pass the comparison with zero.
bool ValidSceneDesc(const SceneDesc& d) {
    return IsFinite(d.gravity) && IsFinite(d.maxTimestep) && d.maxTimestep > 0.0f && d.maxIter > 0;
}

}  // namespace

// Both flags are shared by the whole process and stay set until the next call here; objects
// already created are unaffected.
void SetCreationFailures(bool sdkFails, bool sceneFails) {
    gSdkFails = sdkFails;
    gSceneFails = sceneFails;
}

Sdk* CreateSdk(uint32_t version, const SdkDesc& desc, OutputStream* stream) {
    if (version != kSdkVersion || gSdkFails) {
        // No Sdk exists yet to call Report on, so the caller's stream is used directly.
        if (stream) {
            stream->reportError(kCodeInvalidOperation, "physics SDK could not be created", __FILE__,
                                __LINE__);
        }
        return nullptr;
    }
    return new Sdk(desc, stream);
}

Sdk::Sdk(const SdkDesc& desc, OutputStream* stream)
    : desc_(desc), stream_(stream), skinWidth_(kDefaultSkinWidth) {}

Sdk::~Sdk() {
    // ReleaseScene erases the entry it is given, which is what ends this loop. Newest scenes go
    // first, while the SDK's own members are still alive.
    while (!scenes_.empty()) {
        ReleaseScene(*scenes_.back());
    }
}

Scene* Sdk::CreateScene(const SceneDesc& desc) {
    if (!ValidSceneDesc(desc)) {
        Report(kCodeInvalidParameter, "scene description is invalid", __FILE__, __LINE__);
        return nullptr;
    }
    if (desc.simType == SimulationType::kHardware) {
        Report(kCodeInvalidOperation, "no hardware simulation is available", __FILE__, __LINE__);
        return nullptr;
    }
    if (gSceneFails) {
        Report(kCodeInternalError, "scene could not be created", __FILE__, __LINE__);
        return nullptr;
    }
    Scene* scene = new Scene(*this, desc);
    // Being in this list is what makes ReleaseScene accept the scene and the destructor delete it.
    scenes_.push_back(scene);
    return scene;
}

void Sdk::ReleaseScene(Scene& scene) {
    // Matched by address alone, so a scene of another SDK is reported and left undeleted.
    auto it = std::find(scenes_.begin(), scenes_.end(), &scene);
    if (it == scenes_.end()) {
        Report(kCodeInvalidOperation, "released scene does not belong to this SDK", __FILE__, __LINE__);
        return;
    }
    // Unlisted before deletion, so SceneCount no longer includes the scene while its destructor
    // runs.
    scenes_.erase(it);
    delete &scene;
}

bool Sdk::SetParameter(SdkParameter parameter, float value) {
    // NaN compares false with everything, so the sign test alone would let it in. Zero is
    // accepted.
    if (!IsFinite(value) || value < 0.0f) {
        Report(kCodeInvalidParameter, "SDK parameter value is invalid", __FILE__, __LINE__);
        return false;
    }
    switch (parameter) {
        case SdkParameter::kSkinWidth:
            skinWidth_ = value;
            return true;
    }
    return false;
}

float Sdk::GetParameter(SdkParameter parameter) const {
    switch (parameter) {
        case SdkParameter::kSkinWidth:
            return skinWidth_;
    }
    return 0.0f;
}

void Sdk::Report(int32_t code, const char* message, const char* file, int line) const {
    // Without a stream the message is dropped, and callers learn of a failure only from return
    // values.
    if (stream_) {
        stream_->reportError(code, message, file, line);
    }
}

}  // namespace phys
