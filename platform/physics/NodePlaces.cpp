// Node places four to a block, tested against a box a block at a time.
#include "platform/physics/NodePlaces.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include <limits>

namespace phys {

NodePlaces::NodePlaces() : count_(0) {}

NodePlaces::~NodePlaces() = default;

void NodePlaces::Resize(size_t count) {
    count_ = count;
    const size_t padded = (count + kBlock - 1) / kBlock * kBlock;
    const btScalar nowhere = std::numeric_limits<btScalar>::quiet_NaN();
    x_.assign(padded, nowhere);
    y_.assign(padded, nowhere);
    z_.assign(padded, nowhere);
    im_.assign(padded, 0);
}

#if defined(__SSE2__)
unsigned NodePlaces::BlockInBox(size_t start, const btVector3& lo, const btVector3& hi,
                                bool pinnedToo) const {
    const __m128 x = _mm_loadu_ps(&x_[start]);
    const __m128 y = _mm_loadu_ps(&y_[start]);
    const __m128 z = _mm_loadu_ps(&z_[start]);
    __m128 in = _mm_and_ps(_mm_cmpge_ps(x, _mm_set1_ps(lo.x())), _mm_cmple_ps(x, _mm_set1_ps(hi.x())));
    in = _mm_and_ps(in,
                    _mm_and_ps(_mm_cmpge_ps(y, _mm_set1_ps(lo.y())), _mm_cmple_ps(y, _mm_set1_ps(hi.y()))));
    in = _mm_and_ps(in,
                    _mm_and_ps(_mm_cmpge_ps(z, _mm_set1_ps(lo.z())), _mm_cmple_ps(z, _mm_set1_ps(hi.z()))));
    if (!pinnedToo) {
        in = _mm_and_ps(in, _mm_cmpgt_ps(_mm_loadu_ps(&im_[start]), _mm_setzero_ps()));
    }
    return unsigned(_mm_movemask_ps(in));
}
#else
unsigned NodePlaces::BlockInBox(size_t start, const btVector3& lo, const btVector3& hi,
                                bool pinnedToo) const {
    unsigned bits = 0;
    for (size_t k = 0; k < kBlock; ++k) {
        const size_t i = start + k;
        if ((pinnedToo || im_[i] > 0) && x_[i] >= lo.x() && x_[i] <= hi.x() && y_[i] >= lo.y() &&
            y_[i] <= hi.y() && z_[i] >= lo.z() && z_[i] <= hi.z()) {
            bits |= 1u << k;
        }
    }
    return bits;
}
#endif

}  // namespace phys
