// A cloth's node places after the step's free motion, with their inverse masses, kept side by
// side four to a block for the contact search: nothing moves the nodes between the prediction and
// the solve, and a box test then takes four nodes at once.
#pragma once

#include <LinearMath/btVector3.h>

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
        for (size_t start = 0; start < x_.size(); start += kBlock) {
            for (unsigned bits = BlockInBox(start, lo, hi, pinnedToo); bits != 0; bits &= bits - 1) {
                take(start + size_t(__builtin_ctz(bits)));
            }
        }
    }

private:
    static const size_t kBlock = 4;

    // Bit k set for node start + k inside the box (and free unless pinnedToo).
    unsigned BlockInBox(size_t start, const btVector3& lo, const btVector3& hi, bool pinnedToo) const;

    std::vector<btScalar> x_, y_, z_, im_;
    size_t count_;
};

}  // namespace phys
