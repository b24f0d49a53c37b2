// A cloth's free motion as Bullet's soft body predicts it, without rebuilding its node tree.
#include "platform/physics/ClothSolver.h"

#include <BulletSoftBody/btSoftBody.h>

#include <algorithm>

#include "platform/physics/ClothContacts.h"

namespace phys {

ClothSolver::~ClothSolver() = default;

void ClothSolver::predictMotion(btScalar solverdt) {
    for (int i = 0; i < m_softBodySet.size(); ++i) {
        btSoftBody& cloth = *m_softBodySet[i];
        if (cloth.isActive()) {
            Predict(cloth, solverdt);
        }
    }
}

void ClothSolver::solveConstraints(btScalar) {
    for (int i = 0; i < m_softBodySet.size(); ++i) {
        btSoftBody& cloth = *m_softBodySet[i];
        if (!cloth.isActive()) {
            continue;
        }
        if (auto* contacts = static_cast<ClothContacts*>(cloth.getUserPointer())) {
            ClothContacts::Solve(cloth, *contacts);
        } else {
            cloth.solveConstraints();
        }
    }
}

// Normals come from the cloth's write-back once per simulation call.
void ClothSolver::updateSoftBodies() {}

void ClothSolver::Predict(btSoftBody& cloth, btScalar dt) {
    auto* contacts = static_cast<ClothContacts*>(cloth.getUserPointer());
    if (cloth.m_bUpdateRtCst) {
        cloth.m_bUpdateRtCst = false;
        cloth.updateConstants();
        cloth.m_fdbvt.clear();
        if (contacts) {
            contacts->links.Read(cloth);
        }
    }
    btSoftBody::SolverState& s = cloth.m_sst;
    s.sdt = dt * cloth.m_cfg.timescale;
    s.isdt = 1 / s.sdt;
    s.velmrg = s.sdt * 3;
    s.radmrg = cloth.getCollisionShape()->getMargin();
    s.updmrg = s.radmrg * btScalar(0.25);
    btSoftBodyWorldInfo& info = *cloth.getWorldInfo();
    const btVector3 gravity = info.m_gravity * s.sdt;
    // Without lift, drag, pressure or volume terms Bullet's forces add nothing.
    const btSoftBody::Config& cfg = cloth.m_cfg;
    if (cfg.kLF > 0 || cfg.kDG > 0 || cfg.kPR != 0 || cfg.kVC > 0) {
        cloth.applyForces();
    }
    // A node never moves farther in one step than the world allows.
    const btScalar clamp = info.m_maxDisplacement / s.sdt;
    if (contacts) {
        if (contacts->places.Count() != size_t(cloth.m_nodes.size())) {
            contacts->places.Resize(size_t(cloth.m_nodes.size()));
        }
    }
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
    btVector3 hi = -lo;
    for (int i = 0; i < cloth.m_nodes.size(); ++i) {
        btSoftBody::Node& n = cloth.m_nodes[i];
        n.m_q = n.m_x;
        if (n.m_im > 0) {
            n.m_v += gravity;
        }
        btVector3 dv = n.m_f * n.m_im * s.sdt;
        for (int k = 0; k < 3; ++k) {
            dv[k] = std::clamp(dv[k], -clamp, clamp);
        }
        n.m_v += dv;
        n.m_x += n.m_v * s.sdt;
        n.m_f.setZero();
        if (contacts) {
            contacts->places.Set(size_t(i), n.m_x, n.m_im);
        }
        lo.setMin(n.m_x);
        hi.setMax(n.m_x);
    }
    // The broadphase box: every node with room for its margin and the shape's own. The world
    // hands it to the broadphase before it looks for pairs (the cloth is never asleep).
    const btScalar room = 2 * s.radmrg;
    cloth.m_bounds[0] = lo - btVector3(room, room, room);
    cloth.m_bounds[1] = hi + btVector3(room, room, room);
    // The contacts of the last step go; their room stays. (A cleared record to fill with, as
    // the default one leaves fields unset.)
    static const btSoftBody::RContact kNoContact{};
    cloth.m_rcontacts.resize(0, kNoContact);
    cloth.m_scontacts.resize(0);
    if (contacts) {
        contacts->list.clear();
    }
}

}  // namespace phys
