// A cloth's position solve: contacts resolved as impulses along their normals with friction,
// links kept at their lengths.
#include "platform/physics/ClothContacts.h"

#include <algorithm>

namespace phys {

ClothContacts::~ClothContacts() = default;

void ClothContacts::SolveContacts(btSoftBody& cloth, const ClothContacts& contacts) {
    const btScalar dt = cloth.m_sst.sdt;
    const btScalar margin = cloth.getCollisionShape()->getMargin();
    for (const NodeContact& c : contacts.list) {
        btSoftBody::Node& n = *c.node;
        const btVector3 va = c.body ? c.body->getVelocityInLocalPoint(c.anchor) * dt : btVector3(0, 0, 0);
        const btVector3 vr = (n.m_x - n.m_q) - va;
        const btScalar dn = btDot(vr, c.normal);
        if (dn > SIMD_EPSILON) {
            continue;  // already leaving the shape
        }
        const btScalar depth = std::min(btDot(n.m_x, c.normal) + c.offset, margin);
        const btVector3 tangent = vr - c.normal * dn;
        const btVector3 impulse = c.impulse * (vr - tangent * c.slip + c.normal * (depth * c.hardness));
        n.m_x -= impulse * c.moveRate;
        if (c.body) {
            c.body->applyImpulse(impulse, c.anchor);
        }
    }
}

void ClothContacts::ReadLinks(const btSoftBody& cloth) {
    links.clear();
    for (int i = 0; i < cloth.m_links.size(); ++i) {
        const btSoftBody::Link& l = cloth.m_links[i];
        if (l.m_c0 > 0) {
            links.push_back(LinkTerm{l.m_n[0], l.m_n[1], l.m_c0, l.m_c1});
        }
    }
    linksReady = true;
}

// Bullet's link pass at full stiffness, with the same arithmetic in the same order; its
// gradient terms serve only the velocity passes, which a cloth here does not run.
void ClothContacts::SolveLinks(const ClothContacts& contacts) {
    for (const LinkTerm& l : contacts.links) {
        btScalar* a = l.a->m_x.m_floats;
        btScalar* b = l.b->m_x.m_floats;
        const btScalar dx = b[0] - a[0];
        const btScalar dy = b[1] - a[1];
        const btScalar dz = b[2] - a[2];
        const btScalar len = dx * dx + dy * dy + dz * dz;
        const btScalar sum = l.c1 + len;
        if (!(sum > SIMD_EPSILON)) {
            continue;
        }
        const btScalar k = (l.c1 - len) / (l.c0 * sum);
        const btScalar ka = k * l.a->m_im;
        a[0] -= dx * ka;
        a[1] -= dy * ka;
        a[2] -= dz * ka;
        const btScalar kb = k * l.b->m_im;
        b[0] += dx * kb;
        b[1] += dy * kb;
        b[2] += dz * kb;
    }
}

void ClothContacts::Solve(btSoftBody& cloth, ClothContacts& contacts) {
    if (!contacts.linksReady) {
        contacts.ReadLinks(cloth);
    }
    const int iterations = cloth.m_cfg.piterations;
    for (int k = 0; k < iterations; ++k) {
        SolveContacts(cloth, contacts);
        SolveLinks(contacts);
    }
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
