// Exact cloth-node contacts against spheres, boxes and capsules, made as Bullet's distance-field
// contact makes them (same margins, impulse terms, friction and hardness).
#include "platform/physics/ClothContact.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletSoftBody/btSoftBody.h>
#include <BulletSoftBody/btSoftBodyInternals.h>
#include <BulletSoftBody/btSoftBodySolvers.h>

#include <algorithm>

#include "platform/physics/ClothContacts.h"

namespace phys {

namespace {

const btScalar kTiny = btScalar(1e-9);

// The normal of a point on (or at) a centre point: any unit vector does; up is as good as any.
btVector3 AwayFrom(const btVector3& d, btScalar length) {
    return length > kTiny ? d / length : btVector3(0, 1, 0);
}

void SphereDistance(const btSphereShape& s, const btVector3& p, btScalar& distance, btVector3& normal) {
    btScalar length = p.length();
    normal = AwayFrom(p, length);
    distance = length - s.getRadius();
}

void CapsuleDistance(const btCapsuleShape& s, const btVector3& p, btScalar& distance, btVector3& normal) {
    const int up = s.getUpAxis();
    btVector3 axisPoint(0, 0, 0);
    axisPoint[up] = std::clamp(p[up], -s.getHalfHeight(), s.getHalfHeight());
    btVector3 d = p - axisPoint;
    btScalar length = d.length();
    normal = AwayFrom(d, length);
    distance = length - s.getRadius();
}

void BoxDistance(const btBoxShape& s, const btVector3& p, btScalar& distance, btVector3& normal) {
    const btVector3 h = s.getHalfExtentsWithMargin();
    btVector3 q(std::abs(p.x()) - h.x(), std::abs(p.y()) - h.y(), std::abs(p.z()) - h.z());
    if (q.x() > 0 || q.y() > 0 || q.z() > 0) {
        btVector3 inside(std::clamp(p.x(), -h.x(), h.x()), std::clamp(p.y(), -h.y(), h.y()),
                         std::clamp(p.z(), -h.z(), h.z()));
        btVector3 d = p - inside;
        distance = d.length();
        normal = AwayFrom(d, distance);
        return;
    }
    // Inside: out through the nearest face.
    int axis = q.maxAxis();
    distance = q[axis];
    normal.setZero();
    normal[axis] = p[axis] < 0 ? -1 : 1;
}

bool IsZero(const btMatrix3x3& m) {
    for (int i = 0; i < 3; ++i) {
        const btVector3& row = m[i];
        if (row.x() != 0 || row.y() != 0 || row.z() != 0)
            return false;
    }
    return true;
}

// Against a body without inverse mass or inertia (every kinematic part and fixed object) the
// body's mass term of Bullet's impulse matrix is all zeros, and the matrix is the inverse of the
// diagonal (1 / dt) * ima: its cofactors are ima * ima and its determinant ima times that, and the
// products with the zeros off the diagonal add nothing. This is its diagonal, as Bullet's
// inversion gives it.
btScalar StillImpulse(btScalar dt, btScalar ima) {
    const btScalar k = 1 / dt;
    const btScalar square = ima * ima;
    return k * (square * (1 / (ima * square)));
}

// Bullet's impulse matrix of a node contact, without building the two cross-product matrices
// for a body that cannot move.
btMatrix3x3 ContactImpulse(btScalar dt, btScalar ima, btScalar imb, const btMatrix3x3& iwi,
                           const btVector3& ra) {
    if (imb == 0 && IsZero(iwi)) {
        const btScalar d = StillImpulse(dt, ima);
        return btMatrix3x3(d, 0, 0, 0, d, 0, 0, 0, d);
    }
    return ImpulseMatrix(dt, ima, imb, iwi, ra);
}

// Bullet's node-against-rigid contact with the exact distance in place of the field's.
struct NodeContacts {
    void DoNode(btSoftBody::Node& n) const {
        if (n.m_battach)
            return;
        const btScalar ima = n.m_im;
        const btScalar imb = body ? body->getInvMass() : btScalar(0);
        if (ima + imb <= 0)
            return;  // a pinned node on a kinematic body: nothing can move
        const btTransform& shapePose = wrap->getWorldTransform();
        btScalar d;
        btVector3 localNormal;
        ClothContact::Distance(*wrap->getCollisionShape(), shapePose.invXform(n.m_x), d, localNormal);
        d -= n.m_im > 0 ? dynamicMargin : staticMargin;
        if (d >= 0 || !wrap->getCollisionObject()->hasContactResponse())
            return;
        if (lean) {
            AddLean(n, ima, d, localNormal);
            return;
        }
        btSoftBody::RContact c;
        c.m_cti.m_colObj = wrap->getCollisionObject();
        c.m_cti.m_normal = shapePose.getBasis() * localNormal;
        c.m_cti.m_offset = -btDot(c.m_cti.m_normal, n.m_x - c.m_cti.m_normal * d);
        const btTransform& wtr =
            body ? body->getWorldTransform() : wrap->getCollisionObject()->getWorldTransform();
        static const btMatrix3x3 iwiStatic(0, 0, 0, 0, 0, 0, 0, 0, 0);
        const btMatrix3x3& iwi = body ? body->getInvInertiaTensorWorld() : iwiStatic;
        const btVector3 ra = n.m_x - wtr.getOrigin();
        const btVector3 va = body ? body->getVelocityInLocalPoint(ra) * cloth->m_sst.sdt : btVector3(0, 0, 0);
        const btVector3 vr = (n.m_x - n.m_q) - va;
        const btScalar dn = btDot(vr, c.m_cti.m_normal);
        const btVector3 fv = vr - c.m_cti.m_normal * dn;
        const btScalar fc = cloth->m_cfg.kDF * wrap->getCollisionObject()->getFriction();
        c.m_node = &n;
        c.m_c0 = ContactImpulse(cloth->m_sst.sdt, ima, imb, iwi, ra);
        c.m_c1 = ra;
        c.m_c2 = ima * cloth->m_sst.sdt;
        c.m_c3 = fv.length2() < (dn * fc * dn * fc) ? 0 : 1 - fc;
        c.m_c4 =
            wrap->getCollisionObject()->isStaticOrKinematicObject() ? cloth->m_cfg.kKHR : cloth->m_cfg.kCHR;
        c.t1.setZero();  // tangents of the deformable solver, unused here
        c.t2.setZero();
        cloth->m_rcontacts.push_back(c);
        if (body)
            body->activate();
    }

    // What every contact with this shape shares, read once for all of them.
    void ReadShape() {
        const btCollisionObject* object = wrap->getCollisionObject();
        static const btMatrix3x3 iwiStatic(0, 0, 0, 0, 0, 0, 0, 0, 0);
        iwi = body ? &body->getInvInertiaTensorWorld() : &iwiStatic;
        origin = body ? &body->getWorldTransform().getOrigin() : &object->getWorldTransform().getOrigin();
        imb = body ? body->getInvMass() : btScalar(0);
        still = imb == 0 && IsZero(*iwi);
        friction = cloth->m_cfg.kDF * object->getFriction();
        hardness = object->isStaticOrKinematicObject() ? cloth->m_cfg.kKHR : cloth->m_cfg.kCHR;
    }

    // The same contact as a lean record for the cloth solver.
    void AddLean(btSoftBody::Node& n, btScalar ima, btScalar d, const btVector3& localNormal) const {
        const btTransform& shapePose = wrap->getWorldTransform();
        lean->list.emplace_back();
        NodeContact& c = lean->list.back();
        c.node = &n;
        c.body = body;
        c.normal = shapePose.getBasis() * localNormal;
        c.offset = -btDot(c.normal, n.m_x - c.normal * d);
        c.anchor = n.m_x - *origin;
        const btVector3 va =
            body ? body->getVelocityInLocalPoint(c.anchor) * cloth->m_sst.sdt : btVector3(0, 0, 0);
        const btVector3 vr = (n.m_x - n.m_q) - va;
        const btScalar dn = btDot(vr, c.normal);
        const btVector3 fv = vr - c.normal * dn;
        const btScalar fc = friction;
        c.still = still;
        if (c.still) {
            c.stillImpulse = StillImpulse(cloth->m_sst.sdt, ima);
            c.bodyMove = va;
        } else {
            c.impulse = ImpulseMatrix(cloth->m_sst.sdt, ima, imb, *iwi, c.anchor);
        }
        c.moveRate = ima * cloth->m_sst.sdt;
        c.slip = fv.length2() < (dn * fc * dn * fc) ? 0 : 1 - fc;
        c.hardness = hardness;
        touched = true;
    }

    btSoftBody* cloth;
    ClothContacts* lean;  // the cloth's own records, or null for Bullet's
    const btCollisionObjectWrapper* wrap;
    btRigidBody* body;
    btScalar dynamicMargin;
    btScalar staticMargin;
    // Read by ReadShape for lean records.
    const btMatrix3x3* iwi = nullptr;
    const btVector3* origin = nullptr;
    btScalar imb = 0;
    bool still = false;
    btScalar friction = 0;
    btScalar hardness = 0;
    mutable bool touched = false;  // a lean record was made: the body wakes once
};

}  // namespace

ClothContact::ClothContact(const btCollisionAlgorithmConstructionInfo& info, bool swapped)
    : btCollisionAlgorithm(info), swapped_(swapped) {}

ClothContact::~ClothContact() = default;

bool ClothContact::Distance(const btCollisionShape& shape, const btVector3& local, btScalar& distance,
                            btVector3& normal) {
    switch (shape.getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            SphereDistance(static_cast<const btSphereShape&>(shape), local, distance, normal);
            return true;
        case BOX_SHAPE_PROXYTYPE:
            BoxDistance(static_cast<const btBoxShape&>(shape), local, distance, normal);
            return true;
        case CAPSULE_SHAPE_PROXYTYPE:
            CapsuleDistance(static_cast<const btCapsuleShape&>(shape), local, distance, normal);
            return true;
        default:
            return false;
    }
}

void ClothContact::processCollision(const btCollisionObjectWrapper* body0,
                                    const btCollisionObjectWrapper* body1, const btDispatcherInfo&,
                                    btManifoldResult*) {
    const btCollisionObjectWrapper* softWrap = swapped_ ? body1 : body0;
    const btCollisionObjectWrapper* rigidWrap = swapped_ ? body0 : body1;
    auto* cloth = static_cast<btSoftBody*>(const_cast<btCollisionObject*>(softWrap->getCollisionObject()));
    const btCollisionObject* rigid = rigidWrap->getCollisionObject();
    if (cloth->m_collisionDisabledObjects.findLinearSearch(rigid) != cloth->m_collisionDisabledObjects.size())
        return;
    const int type = rigidWrap->getCollisionShape()->getShapeType();
    const bool exact =
        type == SPHERE_SHAPE_PROXYTYPE || type == BOX_SHAPE_PROXYTYPE || type == CAPSULE_SHAPE_PROXYTYPE;
    if (!exact ||
        (cloth->m_cfg.collisions & btSoftBody::fCollision::RVSmask) != btSoftBody::fCollision::SDF_RS) {
        // Bullet's own contact walks the node tree, which the cloth solver leaves as it was.
        const btScalar margin = cloth->getCollisionShape()->getMargin();
        for (int i = 0; i < cloth->m_nodes.size(); ++i) {
            btSoftBody::Node& node = cloth->m_nodes[i];
            ATTRIBUTE_ALIGNED16(btDbvtVolume) volume = btDbvtVolume::FromCR(node.m_x, margin);
            cloth->m_ndbvt.update(node.m_leaf, volume);
        }
        cloth->getSoftBodySolver()->processCollision(cloth, rigidWrap);
        return;
    }
    Collide(*cloth, *rigidWrap);
}

namespace {

// Round shapes, a segment with a radius, tested in world space: a node out of reach of the
// segment is out of reach of the shape. The reach has room for the rounding of the exact test in
// the shape's frame, so it never turns away a node that test would take.
struct RoundReach {
    RoundReach() : centre(0, 0, 0), axis(0, 1, 0), half(0), reach2(0) {}

    // False for shapes that are not round (boxes): every node in the bounds goes on.
    bool Of(const btCollisionShape& shape, const btTransform& pose, btScalar margin) {
        const btVector3& c = pose.getOrigin();
        const btScalar slack =
            btScalar(1e-3) + btScalar(1e-5) * (std::abs(c.x()) + std::abs(c.y()) + std::abs(c.z()));
        btScalar radius;
        switch (shape.getShapeType()) {
            case SPHERE_SHAPE_PROXYTYPE:
                radius = static_cast<const btSphereShape&>(shape).getRadius();
                half = 0;
                axis.setValue(0, 1, 0);
                break;
            case CAPSULE_SHAPE_PROXYTYPE: {
                const auto& capsule = static_cast<const btCapsuleShape&>(shape);
                radius = capsule.getRadius();
                half = capsule.getHalfHeight();
                axis = pose.getBasis().getColumn(capsule.getUpAxis());
                break;
            }
            default:
                return false;
        }
        centre = c;
        const btScalar r = radius + margin + slack;
        reach2 = r * r;
        return true;
    }

    bool Near(const btVector3& x) const {
        const btVector3 d = x - centre;
        const btScalar t = std::clamp(btDot(d, axis), -half, half);
        return (d - axis * t).length2() <= reach2;
    }

    btVector3 centre;
    btVector3 axis;
    btScalar half;
    btScalar reach2;
};

}  // namespace

// The nodes inside the shape's bounds widened by the cloth's margin: no node farther out can be
// within the margin of the shape. A cloth has few nodes, so a plain pass over them is cheaper
// than walking the node tree with its stack for every shape it meets.
void ClothContact::Collide(btSoftBody& cloth, const btCollisionObjectWrapper& rigid) {
    if (!rigid.getCollisionObject()->hasContactResponse())
        return;  // no node makes a contact with it
    NodeContacts contacts;
    contacts.cloth = &cloth;
    contacts.lean = static_cast<ClothContacts*>(cloth.getUserPointer());
    contacts.wrap = &rigid;
    contacts.body = const_cast<btRigidBody*>(btRigidBody::upcast(rigid.getCollisionObject()));
    const btScalar margin = cloth.getCollisionShape()->getMargin();
    contacts.dynamicMargin = contacts.staticMargin = margin;
    btVector3 lo, hi;
    rigid.getCollisionShape()->getAabb(rigid.getWorldTransform(), lo, hi);
    const btVector3 widen(margin, margin, margin);
    lo -= widen;
    hi += widen;
    btSoftBody::tNodeArray& nodes = cloth.m_nodes;
    const ClothContacts* lean = contacts.lean;
    // The broadphase pairs fattened boxes; the cloth's own box holds every node it predicted.
    if (lean && (hi.x() < cloth.m_bounds[0].x() || lo.x() > cloth.m_bounds[1].x() ||
                 hi.y() < cloth.m_bounds[0].y() || lo.y() > cloth.m_bounds[1].y() ||
                 hi.z() < cloth.m_bounds[0].z() || lo.z() > cloth.m_bounds[1].z())) {
        return;
    }
    contacts.ReadShape();
    RoundReach round;
    const bool isRound = round.Of(*rigid.getCollisionShape(), rigid.getWorldTransform(), margin);
    if (!lean || lean->places.Count() != size_t(nodes.size())) {
        for (int i = 0; i < nodes.size(); ++i) {
            const btVector3& x = nodes[i].m_x;
            if (x.x() >= lo.x() && x.x() <= hi.x() && x.y() >= lo.y() && x.y() <= hi.y() && x.z() >= lo.z() &&
                x.z() <= hi.z() && (!isRound || round.Near(x))) {
                contacts.DoNode(nodes[i]);
            }
        }
    } else {
        // Against a body that cannot move, a pinned node makes no contact either.
        const bool bodyMoves = contacts.body && contacts.body->getInvMass() > 0;
        lean->places.InBox(lo, hi, bodyMoves, [&](size_t i) {
            btSoftBody::Node& n = nodes[int(i)];
            if (!isRound || round.Near(n.m_x)) {
                contacts.DoNode(n);
            }
        });
    }
    if (contacts.touched && contacts.body) {
        contacts.body->activate();
    }
}

btScalar ClothContact::calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                             btManifoldResult*) {
    return 1;
}

btCollisionAlgorithm* ClothContact::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper*,
    const btCollisionObjectWrapper*) {
    void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(ClothContact));
    return new (memory) ClothContact(info, m_swapped);
}

}  // namespace phys
