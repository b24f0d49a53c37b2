// An actor: one rigid body with one shape, usually kinematic. Teleports (Set...) take effect at
// once; kinematic moves (Move...) are targets reached during the next simulation step.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Shape.h"

namespace phys {

class Scene;
struct ActorBody;

class Actor {
public:
    virtual ~Actor();

    Shape& GetShape() { return shape_; }
    const Shape& GetShape() const { return shape_; }
    Scene& GetScene() const { return scene_; }
    bool IsKinematic() const { return desc_.body.kinematic; }
    float Density() const { return desc_.density; }
    const BodyDesc& Body() const { return desc_.body; }

    // The owner's name for the actor (not copied: the text must outlive the actor).
    void SetName(const char* name) { name_ = name; }
    const char* Name() const { return name_; }

    Pose GlobalPose() const;
    Vec3 GlobalPosition() const;
    Quat GlobalOrientationQuat() const;
    Mat33 GlobalOrientation() const;

    // Teleports: the pose changes now (queries see it at once) and a pending move of the same
    // part (position or orientation) is dropped. Non-finite values are refused (reported).
    void SetGlobalPosition(Vec3 position);
    void SetGlobalOrientationQuat(Quat orientation);
    void SetGlobalOrientation(const Mat33& orientation);

    // Kinematic moves: store the target; the next Scene::Simulate that runs a sub-step carries
    // the body there over its sub-steps. Until then the pose reads as before, and a later move
    // of the same part replaces the target. Refused for a dynamic body and for non-finite values.
    void MoveGlobalPosition(Vec3 position);
    void MoveGlobalOrientationQuat(Quat orientation);
    void MoveGlobalOrientation(const Mat33& orientation);

    uint64_t Serial() const { return serial_; }
    ActorBody& Internals() { return *body_; }

private:
    friend class Scene;
    friend class Shape;
    Actor(Scene& scene, const ActorDesc& desc, uint64_t serial);
    bool Build();
    void ApplyTransform(const Pose& pose, bool teleport);
    bool HasPendingMove() const { return pendingPosition_ || pendingOrientation_; }

    Scene& scene_;
    ActorDesc desc_;
    Shape shape_;
    uint64_t serial_;
    const char* name_;
    std::unique_ptr<ActorBody> body_;
    bool pendingPosition_;
    bool pendingOrientation_;
    bool listedAsMover_;  // in the scene's list of actors to carry at the next sub-steps
    Vec3 targetPosition_;
    Quat targetOrientation_;
    // The pose as last read from the body, valid while the scene's pose epoch is the one it
    // was read in: reading the orientation out of the body's matrix is most of a query's cost
    // per shape, and the bodies only move in a step or by a teleport.
    mutable Pose cachedPose_;
    mutable uint64_t cachedEpoch_;
};

}  // namespace phys
