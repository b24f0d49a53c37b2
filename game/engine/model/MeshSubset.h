// A run of consecutive triangles of one mesh that share a material.
#pragma once

#include <cstdint>

struct MeshSubset {
    uint8_t material;
    int32_t firstTriangle;
    int32_t triangleCount;
};
