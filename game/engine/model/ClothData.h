// The cloth record of a "[cloth]" mesh: the receive buffers the simulation writes and the
// draw buffers the mesh is drawn from (buffer 0 = current, s + 1 = motion-blur slot s).
// The simulation side is filled in by the cloth code (C3DModelCloth.cpp).
#pragma once

#include <cstdint>

#include "engine/model/M3dFormat.h"

class MeshBuffer;

// Collision groups of cloth: of other models, of enemy models, and switched off.
const int32_t kClothGroup = 3;
const int32_t kEnemyClothGroup = 15;
const int32_t kClothOffGroup = 16;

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
    void* cloth;      // the simulation's phys::Cloth, null when creation failed or its scene went
    void* clothMesh;  // the simulation's phys::ClothMesh
    int32_t group;
    MeshBuffer* drawVB[kClothDrawBuffers];
    MeshBuffer* drawIB[kClothDrawBuffers];
    int32_t historyVertexCount[kHistorySlots];
    int32_t historyIndexCount[kHistorySlots];
};
