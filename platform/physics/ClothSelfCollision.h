// A cloth against itself: its nodes keep at least a given distance apart, as particles of that
// size would. Bullet's soft bodies meet themselves only through clusters (rigid chunks of the
// cloth, coarse for a skirt and not reached by the cloth's own solve), so the cloth's position
// solve runs this pass after its links. Nodes closer than the distance in the cooked shape are
// left to their links, which hold them where they belong.
#pragma once

#include <BulletSoftBody/btSoftBody.h>

#include <cstdint>
#include <vector>

namespace phys {

class ClothSelfCollision {
public:
    ClothSelfCollision();
    virtual ~ClothSelfCollision();

    // The nodes in the cooked shape and the distance they keep; a distance of 0 leaves it off.
    void Init(const std::vector<btVector3>& rest, btScalar distance);
    bool On() const { return distance_ > 0; }
    btScalar Distance() const { return distance_; }
    // One pass: every two nodes nearer than the distance are moved apart to it, each by its share
    // of their inverse masses (a pinned node stays).
    void Solve(btSoftBody& cloth);

private:
    void Separate(btSoftBody::Node& a, btSoftBody::Node& b, uint32_t ia, uint32_t ib) const;

    std::vector<btVector3> rest_;
    std::vector<uint32_t> order_;  // the nodes along the sweep axis, kept from pass to pass
    std::vector<btScalar> key_;    // each node's place along the axis
    btScalar distance_;
};

}  // namespace phys
