// Node places four to a block.
#include "platform/physics/NodePlaces.h"

#include <limits>

namespace phys {

NodePlaces::NodePlaces() : count_(0) {}

NodePlaces::~NodePlaces() = default;

void NodePlaces::Resize(size_t count) {
    count_ = count;
    // Rounded up to whole blocks: 6 nodes take 8 places.
    const size_t padded = (count + kBlock - 1) / kBlock * kBlock;
    // NaN fails every ordered comparison, so padding stays outside any box even when pinned nodes
    // count.
    const btScalar nowhere = std::numeric_limits<btScalar>::quiet_NaN();
    x_.assign(padded, nowhere);
    y_.assign(padded, nowhere);
    z_.assign(padded, nowhere);
    im_.assign(padded, 0);
}

}  // namespace phys
