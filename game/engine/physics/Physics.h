// The physics SDK of the game program and the scene of the current stage; the SDK's messages
// go to the log.
#pragma once

#include <cstdint>

#include "platform/physics/OutputStream.h"

namespace phys {
class Sdk;
class Scene;
}  // namespace phys

class Physics {
public:
    class MyOutputStream : public phys::OutputStream {
    public:
        void reportError(int32_t code, const char* message, const char* file, int line) override;
        phys::AssertResponse reportAssertViolation(const char* message, const char* file, int line) override;
        void print(const char* message) override;
    };

    Physics();
    virtual ~Physics();

    // Creates the SDK and makes this the physics whose scene objects are made in; false (logged)
    // leaves sdk null and the game runs without physics.
    bool Init();
    // Replaces the current scene; false (logged) leaves no scene.
    bool CreateScene();

    MyOutputStream outputStream;
    phys::Sdk* sdk;
    phys::Scene* scene;
};

// The scene of the running stage, or null (no started physics or no scene).
phys::Scene* CurrentPhysicsScene();
