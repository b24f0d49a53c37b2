// The 32 x 32 table of collision-group pairs that make contact; every pair starts switched on.
#pragma once

#include <cstdint>

#include "platform/physics/PhysicsTypes.h"

namespace phys {

class GroupPairTable {
public:
    GroupPairTable();
    virtual ~GroupPairTable() = default;

    // Both orders of the pair change together. Groups must be below kGroupCount.
    void Set(uint32_t a, uint32_t b, bool collide);
    bool Collide(uint32_t a, uint32_t b) const;

private:
    uint32_t rows_[kGroupCount];  // bit b of row a: pair (a, b) makes contact
};

}  // namespace phys
