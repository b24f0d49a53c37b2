// Node against node of one cloth: a sweep along one axis finds the pairs within the distance.
#include "platform/physics/ClothSelfCollision.h"

#include <cmath>

namespace phys {

namespace {

// The sweep axis, turned away from the model axes a cloth's rows and columns usually follow, so
// few nodes share a place along it. Unit length: two nodes within the distance are within it
// along the axis too.
const btVector3 kSweepAxis = btVector3(btScalar(0.8), btScalar(0.52), btScalar(0.3)).normalized();

}  // namespace

ClothSelfCollision::ClothSelfCollision() : distance_(0) {}

ClothSelfCollision::~ClothSelfCollision() = default;

void ClothSelfCollision::Init(const std::vector<btVector3>& rest, btScalar distance) {
    rest_ = rest;
    distance_ = distance > 0 ? distance : 0;
    order_.resize(rest.size());
    key_.resize(rest.size());
    for (size_t i = 0; i < rest.size(); ++i) {
        order_[i] = uint32_t(i);
        key_[i] = btDot(rest[i], kSweepAxis);
    }
}

void ClothSelfCollision::Separate(btSoftBody::Node& a, btSoftBody::Node& b, uint32_t ia, uint32_t ib) const {
    const btScalar share = a.m_im + b.m_im;
    if (!(share > 0)) {
        return;
    }
    const btScalar d2 = distance_ * distance_;
    const btVector3 delta = a.m_x - b.m_x;
    const btScalar len2 = delta.length2();
    if (len2 >= d2) {
        return;
    }
    const btVector3 restDelta = rest_[ia] - rest_[ib];
    if (restDelta.length2() < d2) {
        return;  // as near in the cooked shape: the links keep them
    }
    const btScalar len = std::sqrt(len2);
    // Two nodes in one place part the way they lie apart at rest.
    const btVector3 dir = len > distance_ * btScalar(1e-3) ? delta / len : restDelta.normalized();
    const btVector3 move = dir * ((distance_ - len) / share);
    a.m_x += move * a.m_im;
    b.m_x -= move * b.m_im;
}

void ClothSelfCollision::Solve(btSoftBody& cloth) {
    const size_t count = size_t(cloth.m_nodes.size());
    if (!On() || count != rest_.size()) {
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        key_[i] = btDot(cloth.m_nodes[int(i)].m_x, kSweepAxis);
    }
    // The order of the last pass is nearly right: an insertion sort mends it in about one pass.
    for (size_t k = 1; k < count; ++k) {
        const uint32_t node = order_[k];
        const btScalar key = key_[node];
        size_t j = k;
        for (; j > 0 && key_[order_[j - 1]] > key; --j) {
            order_[j] = order_[j - 1];
        }
        order_[j] = node;
    }
    for (size_t k = 0; k < count; ++k) {
        const uint32_t i = order_[k];
        const btScalar reach = key_[i] + distance_;
        for (size_t m = k + 1; m < count && key_[order_[m]] < reach; ++m) {
            const uint32_t j = order_[m];
            Separate(cloth.m_nodes[int(i)], cloth.m_nodes[int(j)], i, j);
        }
    }
}

}  // namespace phys
