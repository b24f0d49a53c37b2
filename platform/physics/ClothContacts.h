// The contacts one cloth's nodes made with shapes in the current step, and the cloth's position
// solve over them. Bullet's own contact records carry multibody data a cloth never uses, whose
// making and freeing cost more than the contact itself; these hold what the solve reads.
#pragma once

#include <BulletSoftBody/btSoftBody.h>

#include <vector>

namespace phys {

struct NodeContact {
    btSoftBody::Node* node;
    btRigidBody* body;  // null for a shape without a rigid body
    btMatrix3x3 impulse;
    btVector3 anchor;  // the node relative to the body's origin
    btVector3 normal;
    btScalar offset;    // plane offset along the normal
    btScalar moveRate;  // the node's inverse mass times the step
    btScalar slip;      // 1 - friction, or 0 where friction holds
    btScalar hardness;
};

// A link the position solve moves its nodes along: the terms Bullet keeps in its link, for the
// links that can move at all (some node free), in Bullet's order.
struct LinkTerm {
    btSoftBody::Node* a;
    btSoftBody::Node* b;
    btScalar c0;  // (ima + imb) / stiffness
    btScalar c1;  // rest length squared
};

// A node's place after the step's free motion and its inverse mass, side by side with the
// others for the contact search: nothing moves the nodes between the prediction and the solve.
struct NodePlace {
    btScalar x, y, z;
    btScalar im;
};

class ClothContacts {
public:
    ClothContacts() : linksReady(false) {}
    virtual ~ClothContacts();

    // The step's solve as Bullet's position solver makes it for a cloth without anchors,
    // clusters or velocity passes: per iteration the contacts, then the links; then velocities
    // from the moves.
    static void Solve(btSoftBody& cloth, ClothContacts& contacts);
    // Takes the link terms from the cloth again; needed whenever its constants were updated.
    void ReadLinks(const btSoftBody& cloth);

    std::vector<NodeContact> list;
    std::vector<LinkTerm> links;
    std::vector<NodePlace> places;  // every node, in the cloth's order
    bool linksReady;

private:
    static void SolveContacts(btSoftBody& cloth, const ClothContacts& contacts);
    static void SolveLinks(const ClothContacts& contacts);
};

}  // namespace phys
