// The physics SDK object: creates and releases scenes, holds the SDK parameters and the
// user's output stream. Simulation runs in software on the calling thread.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/physics/PhysicsTypes.h"

namespace phys {

class OutputStream;
class Scene;

const uint32_t kSdkVersion = 0x02080300;  // the interface version the game asks for
const uint32_t kNoHardware = 0;

// Start-up tuning values the game passes; they are kept but this layer needs none of them.
struct SdkDesc {
    uint32_t settings[7];
};

class Sdk {
public:
    virtual ~Sdk();

    // Null when the description is invalid, hardware simulation is asked for (there is none),
    // or creation fails; reported through the output stream.
    Scene* CreateScene(const SceneDesc& desc);
    void ReleaseScene(Scene& scene);
    uint32_t SceneCount() const { return uint32_t(scenes_.size()); }

    uint32_t HardwareVersion() const { return kNoHardware; }
    bool SetParameter(SdkParameter parameter, float value);
    float GetParameter(SdkParameter parameter) const;

    void Report(int32_t code, const char* message, const char* file, int line) const;
    OutputStream* Stream() const { return stream_; }

private:
    friend Sdk* CreateSdk(uint32_t version, const SdkDesc& desc, OutputStream* stream);
    Sdk(const SdkDesc& desc, OutputStream* stream);

    SdkDesc desc_;
    OutputStream* stream_;
    float skinWidth_;
    std::vector<Scene*> scenes_;
};

// Null when the version is not kSdkVersion (reported through the stream, when there is one).
Sdk* CreateSdk(uint32_t version, const SdkDesc& desc, OutputStream* stream);

// For tests of the callers' failure paths: while set, CreateSdk or Sdk::CreateScene fail.
void SetCreationFailures(bool sdkFails, bool sceneFails);

}  // namespace phys
