// The collector of ray-cast hits used by the camera and the agents' ground test: it keeps the
// nearest hit among the shapes of a group mask. Its user resets it before every cast.
#pragma once

#include <cstdint>

#include "platform/physics/UserRaycastReport.h"

class RaycastReport : public phys::UserRaycastReport {
public:
    RaycastReport();
    virtual ~RaycastReport();

    // Counts a shape of the mask; replaces the kept hit only by a nearer one. The cast goes on.
    bool onHit(const phys::RaycastHit& hit) override;
    // Before a cast: no hit, the largest distance, the measuring point and the groups.
    void Reset(const float from[3], uint32_t groups);

    int32_t hit;
    float impact[3];
    float origin[3];
    uint32_t groupMask;
    float nearest;
    int32_t mode;  // 0: nearest hit, the only mode the stage uses
};
