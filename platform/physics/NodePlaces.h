// A cloth's node places after the step's free motion, with their inverse masses, kept side by
// side four to a block for the contact search: nothing moves the nodes between the prediction and
// the solve, and a box test then takes four nodes at once.
#pragma once

#include <LinearMath/btVector3.h>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include <cstddef>
#include <vector>

namespace phys {

class NodePlaces {
public:
    NodePlaces();
    virtual ~NodePlaces();

    // Room for count nodes; the places that fill the last block lie in no box.
    void Resize(size_t count);
    void Set(size_t i, const btVector3& x, btScalar im) {
        x_[i] = x.x();
        y_[i] = x.y();
        z_[i] = x.z();
        im_[i] = im;
    }
    size_t Count() const { return count_; }

    // take(i) for every node inside [lo, hi] in the nodes' order, leaving out those with no
    // inverse mass unless pinnedToo.
    template <class Take>
    void InBox(const btVector3& lo, const btVector3& hi, bool pinnedToo, Take take) const {
        const Box box(lo, hi, pinnedToo);
        for (size_t start = 0; start < x_.size(); start += kBlock) {
            for (unsigned bits = BlockInBox(start, box); bits != 0; bits &= bits - 1) {
                take(start + size_t(__builtin_ctz(bits)));
            }
        }
    }

private:
    static const size_t kBlock = 4;

#if defined(__SSE2__)
    // The box's bounds, each in all four lanes, and the mass test's floor: zero, or below every
    // mass when pinned nodes count too.
    struct Box {
        Box(const btVector3& lo, const btVector3& hi, bool pinnedToo)
            : loX(_mm_set1_ps(lo.x())),
              loY(_mm_set1_ps(lo.y())),
              loZ(_mm_set1_ps(lo.z())),
              hiX(_mm_set1_ps(hi.x())),
              hiY(_mm_set1_ps(hi.y())),
              hiZ(_mm_set1_ps(hi.z())),
              pinnedToo(pinnedToo) {}
        __m128 loX, loY, loZ, hiX, hiY, hiZ;
        bool pinnedToo;
    };

    // Bit k set for node start + k inside the box (and free unless pinned nodes count too).
    unsigned BlockInBox(size_t start, const Box& box) const {
        const __m128 x = _mm_loadu_ps(&x_[start]);
        const __m128 y = _mm_loadu_ps(&y_[start]);
        const __m128 z = _mm_loadu_ps(&z_[start]);
        __m128 in = _mm_and_ps(_mm_cmpge_ps(x, box.loX), _mm_cmple_ps(x, box.hiX));
        in = _mm_and_ps(in, _mm_and_ps(_mm_cmpge_ps(y, box.loY), _mm_cmple_ps(y, box.hiY)));
        in = _mm_and_ps(in, _mm_and_ps(_mm_cmpge_ps(z, box.loZ), _mm_cmple_ps(z, box.hiZ)));
        if (!box.pinnedToo) {
            in = _mm_and_ps(in, _mm_cmpgt_ps(_mm_loadu_ps(&im_[start]), _mm_setzero_ps()));
        }
        return unsigned(_mm_movemask_ps(in));
    }
#else
    struct Box {
        Box(const btVector3& lo, const btVector3& hi, bool pinnedToo)
            : lo(lo), hi(hi), pinnedToo(pinnedToo) {}
        btVector3 lo, hi;
        bool pinnedToo;
    };

    unsigned BlockInBox(size_t start, const Box& box) const {
        unsigned bits = 0;
        for (size_t k = 0; k < kBlock; ++k) {
            const size_t i = start + k;
            if ((box.pinnedToo || im_[i] > 0) && x_[i] >= box.lo.x() && x_[i] <= box.hi.x() &&
                y_[i] >= box.lo.y() && y_[i] <= box.hi.y() && z_[i] >= box.lo.z() && z_[i] <= box.hi.z()) {
                bits |= 1u << k;
            }
        }
        return bits;
    }
#endif

    std::vector<btScalar> x_, y_, z_, im_;
    size_t count_;
};

}  // namespace phys
