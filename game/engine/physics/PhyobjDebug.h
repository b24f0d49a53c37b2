// What the debug view draws for a physics object: the colour and states by view and group, and
// the primitive models with their world matrices for the object's shape.
#pragma once

#include <cstdint>

#include "platform/gpu/Matrix.h"
#include "platform/physics/PhysicsTypes.h"

struct PhyobjDebugStyle {
    bool draw;
    float color[4];
    bool depthTest;
    bool wireframe;
};

PhyobjDebugStyle PhyobjDebugStyleFor(int32_t debugView, int32_t group);

enum class PhyobjDebugModel { kBox, kSphere, kCylinder, kHalfSphere };

struct PhyobjDebugPart {
    PhyobjDebugModel model;
    gpu::Matrix world;
};

const int kPhyobjDebugMaxParts = 3;

// The parts of a shape placed at pose (row-vector world matrix); returns their number.
int PhyobjDebugParts(phys::ShapeType type, const phys::Vec3& halfSizes, float radius, float height,
                     const gpu::Matrix& pose, PhyobjDebugPart out[kPhyobjDebugMaxParts]);
