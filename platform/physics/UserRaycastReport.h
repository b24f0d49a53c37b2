// The user's collector of ray-cast hits: Scene::RaycastAllShapes calls onHit once per shape the
// ray meets, nearest first; returning false stops the cast.
#pragma once

#include "platform/physics/PhysicsTypes.h"

namespace phys {

class Shape;

struct RaycastHit {
    Shape* shape;
    Vec3 worldImpact;
    Vec3 worldNormal;
    float distance;  // from the ray's origin, 0 when the ray starts inside the shape
};

class UserRaycastReport {
public:
    virtual bool onHit(const RaycastHit& hit) = 0;
    virtual ~UserRaycastReport() = default;
};

}  // namespace phys
