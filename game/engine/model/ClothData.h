// The cloth record of a "[cloth]" mesh: the receive buffers the simulation writes and the
// draw buffers the mesh is drawn from (buffer 0 = current, s + 1 = motion-blur slot s).
// The simulation side is filled in by the cloth code.
#pragma once

#include <cstdint>

#include "engine/model/M3dFormat.h"

class MeshBuffer;

const int kClothDrawBuffers = 5;
const int kHistorySlots = 4;

struct ClothData {
    int32_t numVertices;
    int32_t maxVertices;
    DrawVertex* vertices;  // maxVertices
    int32_t numIndices;
    int32_t numParentIndices;
    int32_t maxIndices;
    uint32_t* indices;        // maxIndices
    uint32_t* parentIndices;  // maxIndices
    int32_t dirtyFlags;
    void* cloth;      // the simulation's cloth, null when creation failed
    void* clothMesh;  // the simulation's cooked mesh
    int32_t group;
    MeshBuffer* drawVB[kClothDrawBuffers];
    MeshBuffer* drawIB[kClothDrawBuffers];
    int32_t historyVertexCount[kHistorySlots];
    int32_t historyIndexCount[kHistorySlots];
};
