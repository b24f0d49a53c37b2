// Hook for work that runs with the simulation (cloth): called after every fixed sub-step of a
// scene and before an actor of the scene is released, so nothing keeps a pointer to it.
#pragma once

namespace phys {

class Actor;
class Scene;

class SubStepListener {
public:
    virtual void OnSubStep(Scene& scene, float step) = 0;
    virtual void OnActorReleased(Actor& actor) = 0;
    virtual ~SubStepListener() = default;
};

}  // namespace phys
