// A cloth's position solve: contacts resolved as impulses along their normals with friction,
// links kept at their lengths.
#include "platform/physics/ClothContacts.h"

#include <algorithm>

namespace phys {

ClothContacts::~ClothContacts() = default;

// Contacts are resolved in list order, each seeing the node positions and body velocities the
// earlier ones left.
void ClothContacts::SolveContacts(btSoftBody& cloth, const ClothContacts& contacts) {
    const btScalar dt = cloth.m_sst.sdt;
    const btScalar margin = cloth.getCollisionShape()->getMargin();
    for (const NodeContact& c : contacts.list) {
        btSoftBody::Node& n = *c.node;
        // A contact without a body is still, so c.body is read only where one exists.
        const btVector3 va = c.still ? c.bodyMove : c.body->getVelocityInLocalPoint(c.anchor) * dt;
        const btVector3 vr = (n.m_x - n.m_q) - va;
        const btScalar dn = btDot(vr, c.normal);
        if (dn > SIMD_EPSILON) {
            continue;  // already leaving the shape
        }
        // Negative while the node is within the margin; its distance past the contact plane counts
        // up to one margin at most.
        const btScalar depth = std::min(btDot(n.m_x, c.normal) + c.offset, margin);
        const btVector3 tangent = vr - c.normal * dn;
        // Slip 0 cancels the whole sideways motion; slip 0.75 cancels a quarter of it.
        const btVector3 push = vr - tangent * c.slip + c.normal * (depth * c.hardness);
        if (c.still) {
            // The two factors, 1 / (dt * ima) and ima * dt, multiply to one, so the node moves by
            // exactly the push.
            n.m_x -= (push * c.stillImpulse) * c.moveRate;
            continue;
        }
        const btVector3 impulse = c.impulse * push;
        n.m_x -= impulse * c.moveRate;
        c.body->applyImpulse(impulse, c.anchor);
    }
}

void ClothContacts::Solve(btSoftBody& cloth, ClothContacts& contacts) {
    if (!contacts.links.Ready()) {
        contacts.links.Read(cloth);
    }
    const int iterations = cloth.m_cfg.piterations;
    for (int k = 0; k < iterations; ++k) {
        SolveContacts(cloth, contacts);
        contacts.links.Solve();
        if (contacts.self.On()) {
            contacts.self.Solve(cloth);
        }
    }
    // Without iterations, velocities and forces stay untouched. Otherwise velocity comes from the
    // distance moved: 0.02 at isdt 100 and kDP 0.1 gives 1.8.
    if (iterations > 0) {
        const btScalar rate = cloth.m_sst.isdt * (1 - cloth.m_cfg.kDP);
        for (int i = 0; i < cloth.m_nodes.size(); ++i) {
            btSoftBody::Node& n = cloth.m_nodes[i];
            n.m_v = (n.m_x - n.m_q) * rate;
            n.m_f.setZero();
        }
    }
}

}  // namespace phys
