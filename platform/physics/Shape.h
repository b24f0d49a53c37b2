// The one collision shape of an actor: its kind, size and collision group, its world pose (the
// actor's), and a ray test against this shape alone.
#pragma once

#include <cstdint>

#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/ShapeGeometry.h"

namespace phys {

class Actor;
struct RaycastHit;

class Shape {
public:
    virtual ~Shape() = default;

    ShapeType Type() const { return desc_.type; }
    uint32_t Group() const { return desc_.group; }
    // Groups from kGroupCount on are refused (reported); the shape keeps its group.
    void SetGroup(uint32_t group);
    Actor& GetActor() const { return actor_; }

    Vec3 BoxDimensions() const { return desc_.dimensions; }  // half sizes
    float Radius() const { return desc_.radius; }
    float Height() const { return desc_.height; }

    Pose GlobalPose() const;
    Vec3 GlobalPosition() const;
    Quat GlobalOrientationQuat() const;
    ShapeVolume Volume() const;

    // First hit of the ray on this shape within maxDistance; a ray starting inside hits at 0.
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit);
    // The same cast's distance alone (no hit point, no normal), for callers that cast many.
    bool RaycastDistance(const Ray& ray, float maxDistance, float& distance);

private:
    friend class Actor;
    Shape(Actor& actor, const ShapeDesc& desc) : actor_(actor), desc_(desc) {}

    Actor& actor_;
    ShapeDesc desc_;
};

}  // namespace phys
