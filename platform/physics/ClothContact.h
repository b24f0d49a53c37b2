// Cloth against the spheres, boxes and capsules of actors. Bullet's own soft-rigid contact
// samples a sparse distance field of every shape it meets, built voxel by voxel with a GJK
// query each and looked up through one small hash table: with fine voxels, many shapes and
// moving bodies that is nearly all of a crowded step. These three shapes have exact distances,
// so the nodes are tested against them directly; the contacts handed to the solver are the ones
// Bullet would make.
#pragma once

#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <LinearMath/btVector3.h>

class btCollisionShape;

class btSoftBody;

namespace phys {

class ClothContact : public btCollisionAlgorithm {
public:
    ClothContact(const btCollisionAlgorithmConstructionInfo& info, bool swapped);
    ~ClothContact() override;

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& dispatchInfo, btManifoldResult* resultOut) override;
    btScalar calculateTimeOfImpact(btCollisionObject* body0, btCollisionObject* body1,
                                   const btDispatcherInfo& dispatchInfo,
                                   btManifoldResult* resultOut) override;
    void getAllContactManifolds(btManifoldArray&) override {}

    // Makes the algorithm for a soft body first (or, swapped, second) in the pair.
    struct CreateFunc : public btCollisionAlgorithmCreateFunc {
        explicit CreateFunc(bool swapped) { m_swapped = swapped; }
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                       const btCollisionObjectWrapper* body0,
                                                       const btCollisionObjectWrapper* body1) override;
    };

    // Signed distance of a point in the shape's frame to the shape's surface (negative inside)
    // and the outward normal there; false for shapes without an exact distance here.
    static bool Distance(const btCollisionShape& shape, const btVector3& local, btScalar& distance,
                         btVector3& normal);

private:
    void Collide(btSoftBody& cloth, const btCollisionObjectWrapper& rigid);

    bool swapped_;
};

}  // namespace phys
