// Nearest-hit collection over a group mask.
#include "stage/agent/RaycastReport.h"

#include <cfloat>
#include <cmath>

#include "platform/physics/Shape.h"

// Collects the closest accepted impact of one ray cast: Reset fixes the measuring point and mask,
// then onHit compares every reported hit against the smallest distance so far.
RaycastReport::RaycastReport() : hit(0), impact{}, origin{}, groupMask(0), nearest(FLT_MAX), mode(0) {}

RaycastReport::~RaycastReport() {}

bool RaycastReport::onHit(const phys::RaycastHit& h) {
    uint32_t group = h.shape ? h.shape->Group() : 0;
    // The range test comes first because shifting a 32-bit mask by 32 or more is undefined. Mask
    // 0x5 accepts groups 0 and 2.
    if (group >= 32 || !((groupMask >> group) & 1u))
        return true;
    hit = 1;
    float dx = h.worldImpact.x - origin[0];
    float dy = h.worldImpact.y - origin[1];
    float dz = h.worldImpact.z - origin[2];
    float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d < nearest) {
        impact[0] = h.worldImpact.x;
        impact[1] = h.worldImpact.y;
        impact[2] = h.worldImpact.z;
        nearest = d;
    }
    return true;
}

void RaycastReport::Reset(const float from[3], uint32_t groups) {
    hit = 0;
    // The impact point keeps its old values here, so it is meaningful only once hit is 1.
    nearest = FLT_MAX;
    groupMask = groups;
    for (int k = 0; k < 3; ++k) origin[k] = from[k];
}
