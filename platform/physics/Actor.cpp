// An actor: a Bullet rigid body (kinematic or dynamic) with one shape, teleports and deferred
// kinematic moves.
#include "platform/physics/Actor.h"

#include <cmath>

#include "platform/physics/PhysMath.h"
#include "platform/physics/Scene.h"
#include "platform/physics/SceneWorld.h"

namespace phys {

namespace {

const float kPi = 3.14159265358979f;

// Zero sizes pass here, which allows a flat kinematic box; Build later refuses a dynamic actor
// whose volume comes out as 0.
bool ValidShape(const ShapeDesc& s) {
    if (s.group >= kGroupCount) {
        return false;
    }
    switch (s.type) {
        case ShapeType::kSphere:
            return IsFinite(s.radius) && s.radius >= 0.0f;
        case ShapeType::kBox:
            return IsFinite(s.dimensions) && s.dimensions.x >= 0.0f && s.dimensions.y >= 0.0f &&
                   s.dimensions.z >= 0.0f;
        case ShapeType::kCapsule:
            return IsFinite(s.radius) && IsFinite(s.height) && s.radius >= 0.0f && s.height >= 0.0f;
    }
    return false;
}

float Volume(const ShapeDesc& s) {
    switch (s.type) {
        case ShapeType::kSphere:
            return 4.0f / 3.0f * kPi * s.radius * s.radius * s.radius;
        case ShapeType::kBox:
            // The dimensions are half sizes, so the full box is 2x * 2y * 2z: half sizes 1, 1 and
            // 0.5 give 4.
            return 8.0f * s.dimensions.x * s.dimensions.y * s.dimensions.z;
        case ShapeType::kCapsule:
            // The height spans only the cylinder between the two cap centres; the caps together
            // add one full sphere.
            return kPi * s.radius * s.radius * s.height + 4.0f / 3.0f * kPi * s.radius * s.radius * s.radius;
    }
    return 0.0f;
}

// The caller owns the returned shape. The description must have passed ValidShape.
btCollisionShape* MakeShape(const ShapeDesc& s) {
    switch (s.type) {
        case ShapeType::kSphere:
            return new btSphereShape(s.radius);
        case ShapeType::kBox: {
            // No margin: the box is exactly its half sizes, also when one of them is 0.
            auto* box = new btBoxShape(ToBt(s.dimensions));
            box->setMargin(0.0f);
            return box;
        }
        case ShapeType::kCapsule:
            return new btCapsuleShape(s.radius, s.height);
    }
    return nullptr;
}

btTransform ToTransform(const Pose& pose) {
    return btTransform(ToBt(pose.orientation), ToBt(pose.position));
}

}  // namespace

ActorBody::~ActorBody() = default;

// Only stores the description; the Bullet body doesn't exist until Build succeeds, and the pose
// methods dereference it.
Actor::Actor(Scene& scene, const ActorDesc& desc, uint64_t serial)
    : scene_(scene),
      desc_(desc),
      shape_(*this, desc.shape),
      serial_(serial),
      name_(nullptr),
      body_(new ActorBody),
      pendingPosition_(false),
      pendingOrientation_(false),
      listedAsMover_(false),
      targetPosition_{0.0f, 0.0f, 0.0f},
      targetOrientation_(IdentityQuat()),
      cachedPose_(IdentityPose()),
      cachedEpoch_(0) {}

// The world holds a plain pointer to the body, so the body must leave it before body_ frees it.
// After a failed Build there is no body to remove.
Actor::~Actor() {
    if (body_->body && body_->body->isInWorld()) {
        scene_.World().removeRigidBody(body_->body.get());
    }
}

// Checks the description, derives the mass, then creates shape, motion state and body in that
// order, since the body refers to the other two. A refusal is reported and leaves nothing in the
// world.
bool Actor::Build() {
    Quat rotation;
    if (!ValidShape(desc_.shape) || !IsFinite(desc_.globalPose.position) ||
        !Normalize(desc_.globalPose.orientation, rotation) || !IsFinite(desc_.density)) {
        scene_.Report(kCodeInvalidParameter, "actor description is invalid", __FILE__, __LINE__);
        return false;
    }
    desc_.globalPose.orientation = rotation;
    float mass = 0.0f;
    if (!desc_.body.kinematic) {
        // A box with half sizes 1, 1 and 0.5 at density 2 has mass 8. The negated comparison also
        // catches NaN. A kinematic body keeps mass 0, which Bullet takes as not moved by forces.
        mass = desc_.density * Volume(desc_.shape);
        if (!(mass > 0.0f) || !IsFinite(mass)) {
            scene_.Report(kCodeInvalidParameter, "dynamic actor has no mass", __FILE__, __LINE__);
            return false;
        }
    }
    body_->shape.reset(MakeShape(desc_.shape));
    body_->motion.reset(new btDefaultMotionState(ToTransform(desc_.globalPose)));
    btVector3 inertia(0, 0, 0);
    if (mass > 0.0f) {
        body_->shape->calculateLocalInertia(mass, inertia);
    }
    btRigidBody::btRigidBodyConstructionInfo info(mass, body_->motion.get(), body_->shape.get(), inertia);
    Material material = scene_.DefaultMaterial();
    info.m_friction = material.dynamicFriction;
    info.m_restitution = material.restitution;
    info.m_angularDamping = IsFinite(desc_.body.angularDamping) ? desc_.body.angularDamping : 0.0f;
    body_->body.reset(new btRigidBody(info));
    btRigidBody& body = *body_->body;
    if (desc_.body.kinematic) {
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    }
    // Keeps Bullet from putting the body to sleep when it has been still for a while.
    body.setActivationState(DISABLE_DEACTIVATION);
    body.setUserPointer(this);
    // The group is set before the body joins the world, because collision pairs are judged when
    // they are made.
    body.setUserIndex(int(desc_.shape.group));
    scene_.World().addRigidBody(&body);
    if (desc_.body.kinematic) {
        scene_.RestNewKinematic(*this);
    }
    return true;
}

// Converts the body's matrix to a quaternion at most once per pose epoch, unless ApplyTransform
// has marked the cached copy stale in between.
Pose Actor::GlobalPose() const {
    if (cachedEpoch_ != scene_.poseEpoch_) {
        const btTransform& t = body_->body->getWorldTransform();
        cachedPose_ = Pose{FromBt(t.getRotation()), FromBt(t.getOrigin())};
        cachedEpoch_ = scene_.poseEpoch_;
    }
    return cachedPose_;
}

// Reads the body directly, since the origin needs no conversion and so gains nothing from the
// cache.
Vec3 Actor::GlobalPosition() const {
    return FromBt(body_->body->getWorldTransform().getOrigin());
}

Quat Actor::GlobalOrientationQuat() const {
    return GlobalPose().orientation;
}

Mat33 Actor::GlobalOrientation() const {
    return Mat33FromQuat(GlobalOrientationQuat());
}

void Actor::ApplyTransform(const Pose& pose, bool teleport) {
    btRigidBody& body = *body_->body;
    btTransform t = ToTransform(pose);
    // Moving one actor doesn't advance the scene's epoch here, so the cache is marked stale by
    // hand. This relies on 0 never being a current epoch.
    cachedEpoch_ = 0;
    body.setWorldTransform(t);
    // Bullet derives a kinematic body's velocity from the gap between this transform and the world
    // one; setting both keeps a jump from counting as speed.
    body.setInterpolationWorldTransform(t);
    // Bullet reads a kinematic body's pose back from its motion state when it steps, so an old
    // pose left here would undo the change.
    body_->motion->setWorldTransform(t);
    if (teleport) {
        // Refreshes the bounding box at once, so that queries made before the next step find the
        // body at its new place.
        scene_.World().updateSingleAabb(&body);
    }
}

// Keeps the current orientation and any pending orientation move; only a pending position move is
// cancelled.
void Actor::SetGlobalPosition(Vec3 position) {
    if (!IsFinite(position)) {
        scene_.Report(kCodeInvalidParameter, "actor position is not finite", __FILE__, __LINE__);
        return;
    }
    Pose pose = GlobalPose();
    pose.position = position;
    pendingPosition_ = false;
    ApplyTransform(pose, true);
}

void Actor::SetGlobalOrientationQuat(Quat orientation) {
    Quat unit;
    if (!Normalize(orientation, unit)) {
        scene_.Report(kCodeInvalidParameter, "actor orientation is invalid", __FILE__, __LINE__);
        return;
    }
    Pose pose = GlobalPose();
    pose.orientation = unit;
    pendingOrientation_ = false;
    ApplyTransform(pose, true);
}

void Actor::SetGlobalOrientation(const Mat33& orientation) {
    if (!IsFinite(orientation)) {
        scene_.Report(kCodeInvalidParameter, "actor orientation is not finite", __FILE__, __LINE__);
        return;
    }
    // The quaternion version does the normalizing, the cancelling of a pending turn and the
    // teleport itself.
    SetGlobalOrientationQuat(QuatFromMat33(orientation));
}

// Leaves the body untouched and only records the target for the scene. Moves to x = 1 and then x =
// 3 before a step leave just x = 3.
void Actor::MoveGlobalPosition(Vec3 position) {
    if (!desc_.body.kinematic || !IsFinite(position)) {
        scene_.Report(kCodeInvalidParameter, "kinematic move refused", __FILE__, __LINE__);
        return;
    }
    targetPosition_ = position;
    pendingPosition_ = true;
    scene_.NoteMove(*this);
}

void Actor::MoveGlobalOrientationQuat(Quat orientation) {
    Quat unit;
    if (!desc_.body.kinematic || !Normalize(orientation, unit)) {
        scene_.Report(kCodeInvalidParameter, "kinematic move refused", __FILE__, __LINE__);
        return;
    }
    // Position and orientation have separate targets and flags, so both can be set before the same
    // step without overwriting each other.
    targetOrientation_ = unit;
    pendingOrientation_ = true;
    scene_.NoteMove(*this);
}

// Only the matrix is checked here; the refusal of dynamic bodies happens in the quaternion
// version.
void Actor::MoveGlobalOrientation(const Mat33& orientation) {
    if (!IsFinite(orientation)) {
        scene_.Report(kCodeInvalidParameter, "kinematic move refused", __FILE__, __LINE__);
        return;
    }
    MoveGlobalOrientationQuat(QuatFromMat33(orientation));
}

}  // namespace phys
