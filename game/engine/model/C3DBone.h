// One bone of a model's skeleton: what the file stores and the pose computed each frame.
#pragma once

#include <cstdint>

#include "engine/model/M3dFormat.h"
#include "engine/model/PoseMath.h"

// Bone arrays are 16-byte aligned (the pose matrices are read as aligned blocks).
class alignas(16) C3DBone {
public:
    C3DBone();
    // Frees the child names, the child-name array and the child-link array.
    virtual ~C3DBone();

    // Allocates the child-name and child-link arrays for count children.
    void AllocateChildren(int32_t count);
    // Copies what the file stores (not the pose) from another bone.
    void CopyBind(const C3DBone& source);

    int32_t index;
    char name[kM3dNameSize];
    char parentName[kM3dNameSize];
    C3DBone* parent;
    int32_t childCount;
    char** childNames;   // childCount owned 48-byte names
    C3DBone** children;  // childCount links; null where no bone has the name
    char tag[kM3dNameSize];
    float bindPosition[3];
    float bindExtra1[3];
    float bindExtra2[3];
    int32_t bindFlags;
    gpu::Matrix bindMatrix;  // the file's matrix, transposed
    gpu::Matrix skinMatrix;  // made from the pose when the model skins (UpdateSkinMatrices)
    gpu::Quaternion rotation;
    float position[3];
    int32_t posed;  // the last pose reached the bone: its skinning matrix follows the pose
};
