// Plain value types of the physics layer: vectors, rotations, poses, query volumes, shape and
// actor descriptions, and the codes the layer reports through its output stream.
#pragma once

#include <cstdint>

namespace phys {

const uint32_t kGroupCount = 32;          // collision groups 0..31
const uint32_t kAllGroups = 0xFFFFFFFFu;  // every bit of a group mask

struct Vec3 {
    float x, y, z;
};

// Rotation quaternion (x, y, z, w). A rotation has the same components here as in the game's
// row-vector math; only the order of products differs (see PoseMath.h).
struct Quat {
    float x, y, z, w;
};

// Column-vector convention: world = m * local, so column i is the local axis i in world space.
struct Mat33 {
    float m[3][3];
};

struct Pose {
    Quat orientation;
    Vec3 position;
};

// A ray; its direction need not be unit length (it is normalised), a zero direction meets nothing.
struct Ray {
    Vec3 origin;
    Vec3 dir;
};

struct Sphere {
    Vec3 center;
    float radius;
};

// Oriented box: centre, half sizes along its own axes, orientation.
struct Box {
    Vec3 center;
    Vec3 extents;
    Quat rotation;
};

// Axis-aligned box.
struct Bounds {
    Vec3 min;
    Vec3 max;
};

enum class ShapeType { kSphere, kBox, kCapsule };

// One shape at the actor's origin. Box: half sizes. Capsule: along the local y axis, height is
// the distance between the centres of its two caps.
struct ShapeDesc {
    ShapeType type;
    Vec3 dimensions;
    float radius;
    float height;
    uint32_t group;
};

struct BodyDesc {
    bool kinematic;
    float angularDamping;
    float maxAngularVelocity;
};

struct ActorDesc {
    ShapeDesc shape;
    BodyDesc body;
    float density;  // mass = density x volume for a dynamic body; kept for a kinematic one
    Pose globalPose;
};

struct Material {
    float restitution;
    float staticFriction;
    float dynamicFriction;
};

enum class TimeStepMethod { kFixed, kVariable };
enum class SimulationType { kSoftware, kHardware };

struct SceneDesc {
    Vec3 gravity;
    float maxTimestep;
    uint32_t maxIter;
    TimeStepMethod timeStepMethod;
    SimulationType simType;
};

enum class SdkParameter { kSkinWidth };

// Codes handed to OutputStream::reportError. Below kCodeDebugInfo: errors; from there on:
// information and warnings.
const int32_t kCodeInvalidParameter = 1;
const int32_t kCodeInvalidOperation = 2;
const int32_t kCodeOutOfMemory = 3;
const int32_t kCodeInternalError = 4;
const int32_t kCodeDebugInfo = 205;
const int32_t kCodeDebugWarning = 206;

inline Quat IdentityQuat() {
    return Quat{0.0f, 0.0f, 0.0f, 1.0f};
}
inline Pose IdentityPose() {
    return Pose{IdentityQuat(), Vec3{0.0f, 0.0f, 0.0f}};
}

ShapeDesc SphereShape(float radius, uint32_t group);
ShapeDesc BoxShape(Vec3 halfSizes, uint32_t group);
ShapeDesc CapsuleShape(float radius, float height, uint32_t group);
// A kinematic body with the layer's default damping values.
BodyDesc KinematicBody();
BodyDesc DynamicBody();
ActorDesc MakeActorDesc(const ShapeDesc& shape, const BodyDesc& body, const Pose& pose);

}  // namespace phys
