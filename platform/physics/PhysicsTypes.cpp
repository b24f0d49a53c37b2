// Helpers that fill the layer's descriptions.
#include "platform/physics/PhysicsTypes.h"

namespace phys {

namespace {
// Builds descriptions by value from a few arguments, filling the rest with zeros or the defaults
// below. No argument is checked here.
const float kDefaultAngularDamping = 0.05f;
const float kDefaultMaxAngularVelocity = 7.0f;
}  // namespace

ShapeDesc SphereShape(float radius, uint32_t group) {
    return ShapeDesc{ShapeType::kSphere, Vec3{0.0f, 0.0f, 0.0f}, radius, 0.0f, group};
}

ShapeDesc BoxShape(Vec3 halfSizes, uint32_t group) {
    return ShapeDesc{ShapeType::kBox, halfSizes, 0.0f, 0.0f, group};
}

ShapeDesc CapsuleShape(float radius, float height, uint32_t group) {
    return ShapeDesc{ShapeType::kCapsule, Vec3{0.0f, 0.0f, 0.0f}, radius, height, group};
}

BodyDesc KinematicBody() {
    return BodyDesc{true, kDefaultAngularDamping, kDefaultMaxAngularVelocity};
}

BodyDesc DynamicBody() {
    return BodyDesc{false, kDefaultAngularDamping, kDefaultMaxAngularVelocity};
}

ActorDesc MakeActorDesc(const ShapeDesc& shape, const BodyDesc& body, const Pose& pose) {
    // With density 1 a dynamic body's mass equals its volume: a box of half sizes 0.5 weighs 1
    // until the caller sets another density.
    return ActorDesc{shape, body, 1.0f, pose};
}

}  // namespace phys
