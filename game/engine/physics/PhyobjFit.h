// The box a physics object takes from its mesh's vertices (model axes or principal axes), and
// the orientation of its physics shape.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gpu/Quaternion.h"

struct PhyobjBox {
    float center[3];   // model space
    float axes[3][3];  // one unit axis per row
    float extents[3];  // full lengths along the axes
};

// positions: count points of three floats, stride bytes apart. False (box untouched) without
// points: there is nothing to fit.
bool FitPhyobjBox(const float* positions, size_t stride, int32_t count, bool modelAxes, PhyobjBox& out);

// The rotation whose local x, y and z axes are the box axes; for a capsule first turned a
// quarter turn about box axis 2, so the capsule's own axis (local y) lies along box axis 0.
// Normalised.
gpu::Quaternion PhyobjOrientation(const PhyobjBox& box, bool capsule);
