// The contacts one cloth's nodes made with shapes in the current step, and the cloth's position
// solve over them. Bullet's own contact records carry multibody data a cloth never uses, whose
// making and freeing cost more than the contact itself; these hold what the solve reads.
#pragma once

#include <BulletSoftBody/btSoftBody.h>

#include <vector>

#include "platform/physics/ClothLinks.h"
#include "platform/physics/ClothSelfCollision.h"
#include "platform/physics/NodePlaces.h"

namespace phys {

struct NodeContact {
    btSoftBody::Node* node;
    btRigidBody* body;  // null for a shape without a rigid body
    // A body that cannot move (no inverse mass or inertia) keeps its speed through the solve, and
    // its impulse matrix is a multiple of the identity.
    bool still;
    btScalar stillImpulse;  // the still body's impulse factor
    btVector3 bodyMove;     // the still body's move at the node over the step
    btMatrix3x3 impulse;    // for a body that can move
    btVector3 anchor;       // the node relative to the body's origin
    btVector3 normal;
    btScalar offset;    // plane offset along the normal
    btScalar moveRate;  // the node's inverse mass times the step
    btScalar slip;      // 1 - friction, or 0 where friction holds
    btScalar hardness;
};

class ClothContacts {
public:
    ClothContacts() = default;
    virtual ~ClothContacts();

    // The step's solve as Bullet's position solver makes it for a cloth without anchors,
    // clusters or velocity passes: per iteration the contacts, then the links (and, when on,
    // the cloth against itself); then velocities from the moves.
    static void Solve(btSoftBody& cloth, ClothContacts& contacts);

    std::vector<NodeContact> list;
    ClothLinks links;
    ClothSelfCollision self;  // off unless the cloth asked for it
    NodePlaces places;  // every node, in the cloth's order

private:
    static void SolveContacts(btSoftBody& cloth, const ClothContacts& contacts);
};

}  // namespace phys
