// The shape of an actor: pose, group, and a ray test against it alone.
#include "platform/physics/Shape.h"

#include "platform/physics/Actor.h"
#include "platform/physics/PhysMath.h"
#include "platform/physics/Scene.h"
#include "platform/physics/SceneWorld.h"
#include "platform/physics/UserRaycastReport.h"

namespace phys {

void Shape::SetGroup(uint32_t group) {
    if (group >= kGroupCount) {
        actor_.GetScene().Report(kCodeInvalidParameter, "collision group out of range", __FILE__, __LINE__);
        return;
    }
    if (group == desc_.group) {
        return;
    }
    desc_.group = group;
    btRigidBody& body = *actor_.Internals().body;
    body.setUserIndex(int(group));
    // Existing pairs were let in under the old group: build them again.
    actor_.GetScene().World().refreshBroadphaseProxy(&body);
}

Pose Shape::GlobalPose() const {
    return actor_.GlobalPose();
}
Vec3 Shape::GlobalPosition() const {
    return actor_.GlobalPosition();
}
Quat Shape::GlobalOrientationQuat() const {
    return actor_.GlobalOrientationQuat();
}

ShapeVolume Shape::Volume() const {
    return ShapeVolume{desc_.type, actor_.GlobalPose(), desc_.dimensions, desc_.radius, desc_.height * 0.5f};
}

namespace {

// The ray's unit direction; false (reported when not finite) for a ray that casts nothing.
bool UnitRay(Actor& actor, const Ray& ray, float maxDistance, Vec3& dir) {
    if (!IsFinite(ray.origin) || !IsFinite(ray.dir) || maxDistance != maxDistance) {
        actor.GetScene().Report(kCodeInvalidParameter, "ray is not finite", __FILE__, __LINE__);
        return false;
    }
    float len = Length(ray.dir);
    if (!(len > 0.0f)) {
        return false;
    }
    dir = Scale(ray.dir, 1.0f / len);
    return true;
}

}  // namespace

bool Shape::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) {
    Vec3 dir;
    float distance;
    Vec3 normal;
    if (!UnitRay(actor_, ray, maxDistance, dir) ||
        !RaycastVolume(Volume(), ray.origin, dir, maxDistance, distance, normal)) {
        return false;
    }
    hit = RaycastHit{this, Add(ray.origin, Scale(dir, distance)), normal, distance};
    return true;
}

bool Shape::RaycastDistance(const Ray& ray, float maxDistance, float& distance) {
    Vec3 dir;
    return UnitRay(actor_, ray, maxDistance, dir) &&
           RaycastVolumeDistance(Volume(), ray.origin, dir, maxDistance, distance);
}

}  // namespace phys
