// The physics SDK and the stage scene.
#include "engine/physics/Physics.h"

#include <atomic>

#include "engine/Log.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Sdk.h"

namespace {

// Runs the physics SDK and the stage scene built on it. Init has to come before CreateScene, which
// may be called again to replace the scene. The Physics that ran Init last is kept in gStarted,
// and CurrentPhysicsScene reaches the scene through it for code that holds no Physics pointer. The
// SDK reports through the outputStream member, so that object has to live as long as the SDK does.
const phys::SdkDesc kSdkDesc = {{65536, 256, 2048, 0, 0x80000000u, 128, 0xFFFFFFFFu}};
const float kSkinWidth = 0.01f;
const float kGravityY = -9.8f;
const float kSceneMaxTimestep = 1.0f / 60.0f;
const uint32_t kSceneMaxIter = 8;
const float kStepTimestep = 1.0f / 120.0f;
const uint32_t kStepMaxIter = 16;
const int32_t kFirstUnloggedCode = 205;  // information, warnings and prints are not logged

std::atomic<bool> gSimulationTypeLogged{false};
// The physics that started last: its scene is the one physics objects and cloth are made in
// (read by loader threads too).
std::atomic<Physics*> gStarted{nullptr};

}  // namespace

void Physics::MyOutputStream::reportError(int32_t code, const char* message, const char* file, int line) {
    if (code < kFirstUnloggedCode) {
        LogPrintf("SDK Error: %s\n", message);
    }
}

phys::AssertResponse Physics::MyOutputStream::reportAssertViolation(const char* message, const char* file,
                                                                    int line) {
    // The program runs on after a failed SDK assertion, and nothing is logged for it.
    return phys::AssertResponse::kContinue;
}

void Physics::MyOutputStream::print(const char* message) {
    LogPrintf("SDK says: %s\n", message);
}

Physics::Physics() : sdk(nullptr), scene(nullptr) {}

Physics::~Physics() {
    Physics* self = this;
    // Cleared only if it still names this object, so a Physics started later keeps its place.
    gStarted.compare_exchange_strong(self, nullptr);
    if (sdk && scene) {
        // The scene was made by the SDK and is released through it, so this has to happen before
        // the SDK is deleted.
        sdk->ReleaseScene(*scene);
    }
    scene = nullptr;
    delete sdk;
    sdk = nullptr;
}

bool Physics::Init() {
    // Set before the SDK exists. Until CreateScene succeeds, CurrentPhysicsScene finds a null
    // scene here and returns null.
    gStarted = this;
    sdk = phys::CreateSdk(phys::kSdkVersion, kSdkDesc, &outputStream);
    if (!sdk) {
        LogPrintf("PhysXの初期化に失敗しました．\n");
        return false;
    }
    sdk->SetParameter(phys::SdkParameter::kSkinWidth, kSkinWidth);
    return true;
}

bool Physics::CreateScene() {
    if (sdk && scene) {
        sdk->ReleaseScene(*scene);
    }
    scene = nullptr;
    // Without an SDK (a failed Init) there is no scene either; the stage runs without physics.
    if (!sdk) {
        LogPrintf("PhysX - Sceneの初期化に失敗しました．\n");
        return false;
    }
    bool hardware = sdk->HardwareVersion() != phys::kNoHardware;
    // exchange returns the previous value, so the simulation type is logged for the first scene of
    // the program run and not again at each stage.
    if (!gSimulationTypeLogged.exchange(true)) {
        LogPrintf(hardware ? "PhysX       : Hardware Simulation\n" : "PhysX       : Software Simulation\n");
    }
    phys::SceneDesc desc{phys::Vec3{0.0f, kGravityY, 0.0f}, kSceneMaxTimestep, kSceneMaxIter,
                         phys::TimeStepMethod::kFixed,
                         hardware ? phys::SimulationType::kHardware : phys::SimulationType::kSoftware};
    scene = sdk->CreateScene(desc);
    if (!scene) {
        LogPrintf("PhysX - Sceneの初期化に失敗しました．\n");
        return false;
    }
    scene->SetDefaultMaterial(phys::Material{0.0f, 1.0f, 1.0f});
    scene->SetTiming(kStepTimestep, kStepMaxIter, phys::TimeStepMethod::kFixed);
    return true;
}

phys::Scene* CurrentPhysicsScene() {
    // Read once, so the test and the use see the same pointer even if another thread changes
    // gStarted in between.
    Physics* physics = gStarted;
    return physics ? physics->scene : nullptr;
}
