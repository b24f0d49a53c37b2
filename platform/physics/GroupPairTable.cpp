// Collision-group pair table.
#include "platform/physics/GroupPairTable.h"

namespace phys {

GroupPairTable::GroupPairTable() {
    for (auto& row : rows_) {
        row = kAllGroups;
    }
}

void GroupPairTable::Set(uint32_t a, uint32_t b, bool collide) {
    // Also keeps the shifts below the word's width.
    if (a >= kGroupCount || b >= kGroupCount) {
        return;
    }
    if (collide) {
        rows_[a] |= 1u << b;
        rows_[b] |= 1u << a;
    } else {
        // Set(2, 5, false) clears bit 5 of row 2 and bit 2 of row 5, so Collide needs to read only
        // one row.
        rows_[a] &= ~(1u << b);
        rows_[b] &= ~(1u << a);
    }
}

bool GroupPairTable::Collide(uint32_t a, uint32_t b) const {
    if (a >= kGroupCount || b >= kGroupCount) {
        // Groups outside the table never collide.
        return false;
    }
    return (rows_[a] >> b) & 1u;
}

}  // namespace phys
