// Model objects: construction, release and instancing (drawing is with the mesh drawing).
#include "engine/model/C3DModel.h"

#include <cstring>

#include "engine/physics/C3DPhyobj.h"

C3DModel::C3DModel()
    : loaded(0),
      version(0),
      isInstance(0),
      numMeshes(0),
      meshes(nullptr),
      numMaterials(0),
      materials(nullptr),
      numBones(0),
      bones(nullptr),
      numAnimeSets(0),
      animeSets(nullptr),
      trackSet{},
      trackTime{},
      trackWeight{},
      position{0, 0, 0},
      isEnemy(0),
      shapeName{},
      physicsOff(0),
      parentOffset{0, 0, 0},
      motionBlur(0),
      skinMatricesStale(false),
      clothFlag_(-1),
      meshesShared_(false) {}

C3DModel::~C3DModel() {
    DeletePhyobjs();
    Release();
}

void C3DModel::DeletePhyobjs() {
    for (C3DPhyobj* object : phyobjs) {
        delete object;
    }
    // Emptying the list keeps a later call from deleting the same objects twice.
    phyobjs.clear();
}

void C3DModel::Release() {
    // An instance only borrows these arrays, so the source model must outlive its instances.
    if (!isInstance) {
        delete[] meshes;
        delete[] materials;
    }
    // Drops this model's hold on the sets, which are freed with the last holder. An instance has
    // no hold and merely forgets its pointer.
    animeSetsOwner_.reset();
    clothMeshes_.clear();
    skirtMeshes_.clear();
    clothFlag_ = -1;
    morphMeshes_.clear();
    // Outside the test above because an instance allocates its own skeleton too. The pointers are
    // nulled next, so the Release in the destructor can follow an earlier one.
    delete[] bones;
    meshes = nullptr;
    materials = nullptr;
    animeSets = nullptr;
    bones = nullptr;
    // No array may be gone while its count stays: a released model is an empty model.
    numMeshes = 0;
    numMaterials = 0;
    numBones = 0;
    numAnimeSets = 0;
}

// Turns names into pointers within this model's own bones array, so it must run again whenever
// that array is replaced. The first bone with a matching name wins, a bone never matches itself,
// and a name without a match leaves null, as for a root.
void C3DModel::LinkBones() {
    for (int32_t i = 0; i < numBones; ++i) {
        C3DBone& bone = bones[i];
        bone.parent = nullptr;
        for (int32_t j = 0; j < numBones; ++j) {
            if (j != i && strcmp(bones[j].name, bone.parentName) == 0) {
                bone.parent = &bones[j];
                break;
            }
        }
        for (int32_t c = 0; c < bone.childCount; ++c) {
            bone.children[c] = nullptr;
            for (int32_t j = 0; j < numBones; ++j) {
                if (j != i && strcmp(bones[j].name, bone.childNames[c]) == 0) {
                    bone.children[c] = &bones[j];
                    break;
                }
            }
        }
    }
}

void C3DModel::Instance(C3DModel* source) {
    isInstance = 1;
    // The flag goes on the source, whose cloths can from now on be changed through another model
    // as well.
    source->meshesShared_ = true;
    numMeshes = source->numMeshes;
    meshes = source->meshes;
    // These are indices into meshes, so they hold here unchanged because the mesh array is the
    // same one.
    morphMeshes_ = source->morphMeshes_;
    numMaterials = source->numMaterials;
    materials = source->materials;
    numAnimeSets = source->numAnimeSets;
    animeSets = source->animeSets;
    numBones = source->numBones;
    bones = numBones > 0 ? new C3DBone[numBones] : nullptr;
    for (int32_t i = 0; i < numBones; ++i) {
        bones[i].CopyBind(source->bones[i]);
    }
    // Comes after the loop because a bone may name a parent or child further on in the array, so
    // all of them must be filled first.
    LinkBones();
    loaded = 1;
}
