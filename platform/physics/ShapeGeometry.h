// Exact ray and overlap tests between the layer's query volumes and its three shape kinds, in
// world space. Touching counts as overlapping; a ray starting inside a shape meets it at
// distance 0 with the normal against the ray.
#pragma once

#include "platform/physics/PhysicsTypes.h"

namespace phys {

// A shape placed in the world. Capsule: axis along the pose's local y, caps at +-halfHeight.
struct ShapeVolume {
    ShapeType type;
    Pose pose;
    Vec3 halfSizes;
    float radius;
    float halfHeight;
};

// dir must be unit length; maxDistance may be infinite.
bool RaycastVolume(const ShapeVolume& shape, Vec3 origin, Vec3 dir, float maxDistance, float& distance,
                   Vec3& normal);
// The same cast's distance alone, without the normal.
bool RaycastVolumeDistance(const ShapeVolume& shape, Vec3 origin, Vec3 dir, float maxDistance,
                           float& distance);
bool SphereOverlaps(const Sphere& sphere, const ShapeVolume& shape);
bool BoxOverlaps(const Box& box, const ShapeVolume& shape);
// World-space bounds of a shape or a query volume.
Bounds VolumeBounds(const ShapeVolume& shape);
Bounds BoxBounds(const Box& box);

}  // namespace phys
