// One mesh of a model: its vertex and index buffers, the triangle subsets by material, the
// drawing flags from its name prefixes, its morph links and its motion-blur history.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/model/ClothData.h"
#include "engine/model/M3dFormat.h"
#include "engine/model/MeshSubset.h"
#include "engine/model/PoseMath.h"

class C3DModel;
class MeshBuffer;
struct MeshDeclaration;

class C3DMesh {
public:
    // Zeroes the mesh (visible = 1); the first mesh made while the device exists creates the
    // three shared vertex declarations.
    C3DMesh();
    // Deletes the sub-model and the cloth, releases the buffers, frees the subsets; the last
    // mesh releases the shared declarations.
    virtual ~C3DMesh();

    // Draws the current vertices (slot -1) or a motion-blur history copy (slot 0 to 3).
    void Draw(int slot, const gpu::Matrix& world, float alpha);
    // Writes this frame's skinned and morphed vertices into the draw buffers.
    void UpdateVertices(int shiftHistory);
    // Releases the record's cloth through the scene holding it, its cooked mesh, the draw
    // buffers and the receive buffers (not the record itself).
    static void ReleaseCloth(ClothData* record);

    // The shared declarations: skin (52-byte SkinVertex), draw (32-byte DrawVertex) and the
    // position4 / colour / texture-coordinate one; null while no device mesh exists.
    static const MeshDeclaration* SkinDeclaration();
    static const MeshDeclaration* DrawDeclaration();
    static const MeshDeclaration* ColorDeclaration();
    static int32_t MeshCount();

    C3DModel* model;
    C3DModel* subModel;  // owned instance of a registered model
    float subModelOrigin[3];
    char name[kM3dNameSize];
    char baseName[kM3dNameSize];
    C3DMesh* morphBase;
    int32_t numVertices;
    int32_t numTriangles;
    int32_t indexBits;
    int32_t morphTargetCount;
    C3DMesh** morphTargets;  // owned array of links
    float morphWeight;
    std::vector<MeshSubset*> subsets;  // owned
    MeshBuffer* sourceVB;              // SkinVertex
    MeshBuffer* indexBuffer;
    MeshBuffer* drawVB;  // DrawVertex
    MeshBuffer* historyVB[kHistorySlots];
    int32_t noShadow;
    int32_t visible;
    int32_t billboard;
    int32_t lodClass;
    float offset[3];
    float centroid[3];
    float historyOffset[kHistorySlots][3];
    float historyCentroid[kHistorySlots][3];
    int32_t drawAfter;
    int32_t hasPhyobj;
    int32_t isCloth;
    ClothData* cloth;  // owned

private:
    void ShiftClothHistory(bool blur, int shiftHistory);
    void ShiftSkinHistory();
    bool SkinVertices(bool blur);
};
