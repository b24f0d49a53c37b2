// Inside the physics layer only: the Bullet objects behind a Scene and an Actor. The cloth code
// reaches the soft-body world through Scene::World().
#pragma once

#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>

#include <memory>

#include "platform/physics/ClothContact.h"
#include "platform/physics/ClothSolver.h"
#include "platform/physics/GroupPairTable.h"
#include "platform/physics/UserRaycastReport.h"

namespace phys {

class Actor;

// Lets a pair into the broadphase when the group table allows it. Pairs of two kinematic
// bodies never make contact (neither can respond), so they are kept out whatever the table says.
struct GroupPairFilter : public btOverlapFilterCallback {
    explicit GroupPairFilter(const GroupPairTable& t) : table(t) {}
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
    const GroupPairTable& table;
};

struct SceneWorld {
    explicit SceneWorld(const GroupPairTable& table);
    ~SceneWorld();

    // Cloth against actors' shapes, in place of the configuration's distance-field contact.
    ClothContact::CreateFunc clothFirst{false};
    ClothContact::CreateFunc clothSecond{true};
    btSoftBodyRigidBodyCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    ClothSolver clothSolver;
    btSoftRigidDynamicsWorld world;
    GroupPairFilter filter;
};

// A kinematic body carried from one pose to another over a simulation call's sub-steps.
struct ActorMove {
    Actor* actor;
    btTransform from;
    btTransform to;
};

// A ray's hit with the serial of the actor hit, which orders equal distances.
struct RayHitFound {
    RaycastHit hit;
    uint64_t serial;
};

struct ActorBody {
    ActorBody() = default;
    ~ActorBody();
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btRigidBody> body;
};

inline btVector3 ToBt(Vec3 v) {
    return btVector3(v.x, v.y, v.z);
}
inline btQuaternion ToBt(Quat q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Vec3 FromBt(const btVector3& v) {
    return Vec3{float(v.x()), float(v.y()), float(v.z())};
}
inline Quat FromBt(const btQuaternion& q) {
    return Quat{float(q.x()), float(q.y()), float(q.z()), float(q.w())};
}

}  // namespace phys
