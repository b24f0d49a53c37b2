// Mesh objects: construction, destruction and the shared vertex declarations.
#include "engine/model/C3DMesh.h"

#include <mutex>

#include "engine/graphics/Graphics.h"
#include "engine/model/C3DModel.h"
#include "engine/model/MeshBuffer.h"
#include "engine/model/MeshDeclaration.h"
#include "engine/model/ModelContext.h"
#include "platform/physics/Cloth.h"
#include "platform/physics/ClothMesh.h"
#include "platform/physics/Scene.h"

namespace {

// The mesh counter and the declarations are shared by loader threads (construction) and the
// game thread (destruction).
std::mutex gMeshLock;
// Counts living meshes, with or without a device. The steps from and to zero decide when the
// declarations below are made and freed, so change these four only under gMeshLock.
int32_t gMeshCount = 0;
MeshDeclaration* gSkinDecl = nullptr;
MeshDeclaration* gDrawDecl = nullptr;
MeshDeclaration* gColorDecl = nullptr;

bool DeviceExists() {
    Graphics* graphics = CurrentModelContext().graphics;
    return graphics && graphics->device;
}

}  // namespace

C3DMesh::C3DMesh()
    : model(nullptr),
      subModel(nullptr),
      subModelOrigin{0, 0, 0},
      name{},
      baseName{},
      morphBase(nullptr),
      numVertices(0),
      numTriangles(0),
      indexBits(0),
      morphTargetCount(0),
      morphTargets(nullptr),
      morphWeight(0),
      sourceVB(nullptr),
      indexBuffer(nullptr),
      drawVB(nullptr),
      historyVB{},
      noShadow(0),
      visible(1),
      billboard(0),
      lodClass(0),
      offset{0, 0, 0},
      centroid{0, 0, 0},
      historyOffset{},
      historyCentroid{},
      drawAfter(0),
      hasPhyobj(0),
      isCloth(0),
      cloth(nullptr) {
    // Held over both the test and the increment, so two loader threads cannot both see zero and
    // create the declarations twice.
    std::lock_guard<std::mutex> hold(gMeshLock);
    // Only the first mesh creates them. If there is no device at that moment, they stay null until
    // the count has returned to zero and a new first mesh is made.
    if (gMeshCount == 0 && DeviceExists()) {
        gSkinDecl = MeshDeclaration::Skin();
        gDrawDecl = MeshDeclaration::Draw();
        gColorDecl = MeshDeclaration::Color();
    }
    gMeshCount += 1;
}

C3DMesh::~C3DMesh() {
    // Runs before gMeshLock is taken: the mutex is not recursive, and any mesh destroyed with the
    // sub-model locks it too.
    delete subModel;
    subModel = nullptr;
    if (cloth) {
        // Empties the record while its pointers are still reachable; the record itself is freed
        // next.
        ReleaseCloth(cloth);
        delete cloth;
        cloth = nullptr;
    }
    delete[] morphTargets;
    morphTargets = nullptr;
    MeshBuffer::Release(sourceVB);
    MeshBuffer::Release(drawVB);
    MeshBuffer::Release(indexBuffer);
    for (MeshBuffer*& history : historyVB) {
        MeshBuffer::Release(history);
    }
    for (MeshSubset* subset : subsets) {
        delete subset;
    }
    subsets.clear();
    std::lock_guard<std::mutex> hold(gMeshLock);
    gMeshCount -= 1;
    if (gMeshCount == 0) {
        // Clearing the pointers makes the getters return null and lets a later first mesh start
        // afresh. Declarations that were never created are null, which delete accepts.
        for (MeshDeclaration** decl : {&gSkinDecl, &gDrawDecl, &gColorDecl}) {
            delete *decl;
            *decl = nullptr;
        }
    }
}

void C3DMesh::ReleaseCloth(ClothData* record) {
    if (!record) {
        return;
    }
    // The cloth goes back to the scene holding it; a released scene has already freed it and
    // cleared the pointer.
    if (auto* cloth = static_cast<phys::Cloth*>(record->cloth)) {
        // The cloth itself supplies its scene, so that scene must still be alive here.
        cloth->GetScene().ReleaseCloth(*cloth);
        record->cloth = nullptr;
    }
    // Freed after the cloth, so no cloth is left using its cooked mesh.
    delete static_cast<phys::ClothMesh*>(record->clothMesh);
    record->clothMesh = nullptr;
    for (int i = 0; i < kClothDrawBuffers; ++i) {
        MeshBuffer::Release(record->drawVB[i]);
        MeshBuffer::Release(record->drawIB[i]);
    }
    delete[] record->vertices;
    delete[] record->indices;
    delete[] record->parentIndices;
    record->vertices = nullptr;
    record->indices = nullptr;
    record->parentIndices = nullptr;
}

// The lock covers only the pointer read. The caller must keep some mesh alive while using the
// result, since the last mesh deletes the declaration. The two getters below follow the same rule.
const MeshDeclaration* C3DMesh::SkinDeclaration() {
    std::lock_guard<std::mutex> hold(gMeshLock);
    return gSkinDecl;
}

const MeshDeclaration* C3DMesh::DrawDeclaration() {
    std::lock_guard<std::mutex> hold(gMeshLock);
    return gDrawDecl;
}

const MeshDeclaration* C3DMesh::ColorDeclaration() {
    std::lock_guard<std::mutex> hold(gMeshLock);
    return gColorDecl;
}

// A snapshot: loader threads may change the count as soon as the lock is released.
int32_t C3DMesh::MeshCount() {
    std::lock_guard<std::mutex> hold(gMeshLock);
    return gMeshCount;
}
