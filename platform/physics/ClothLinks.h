// A cloth's links as its position solve moves them: the terms Bullet keeps in its links, for the
// links that can move at all, grouped four at a time into links that share no node. Within a
// group the four moves are independent, so they are made side by side; the groups run one after
// another as Bullet runs its links, each link at full stiffness.
#pragma once

#include <BulletSoftBody/btSoftBody.h>

#include <cstddef>
#include <vector>

namespace phys {

class ClothLinks {
public:
    ClothLinks();
    virtual ~ClothLinks();

    // Takes the links from the cloth again; needed whenever its constants were updated.
    void Read(const btSoftBody& cloth);
    bool Ready() const { return ready_; }
    // One pass over every link: each pulls its two nodes' positions towards its rest length.
    void Solve() const;
    size_t LinkCount() const { return count_; }

private:
    static const int kLanes = 4;
    // Four links; a lane without a link points both ends at the spare place and moves nothing.
    struct Group {
        btScalar* a[kLanes];
        btScalar* b[kLanes];
        btScalar ima[kLanes];
        btScalar imb[kLanes];
        btScalar c0[kLanes];  // (ima + imb) / stiffness
        btScalar c1[kLanes];  // rest length squared
    };

    void SolveGroup(const Group& g) const;

    std::vector<Group> groups_;
    size_t count_;
    bool ready_;
    mutable btScalar spare_[4];  // the place of empty lanes: it never moves, its masses are zero
};

}  // namespace phys
