// The .m3d loader: reads the file with M3dReader and builds the model's meshes (buffers,
// subsets, name prefixes, sub-models, morph links), materials, bones and anime sets.
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "engine/Log.h"
#include "engine/PackFile.h"
#include "engine/model/C3DModel.h"
#include "engine/model/M3dReader.h"
#include "engine/model/MeshBuffer.h"
#include "engine/model/ModelContext.h"
#include "engine/model/ModelRegistry.h"
#include "engine/model/ModelTextureCache.h"
#include "platform/os/AsciiText.h"

namespace {

const char kFilePrefix[] = "<FILE/";
const size_t kFilePrefixLength = 6;

// The removed count must equal the length of the text: TakePrefix subtracts it from the name's
// length, and a larger count could wrap below zero.
struct NamePrefix {
    const char* text;
    size_t removed;
};
const NamePrefix kHigh = {"<High>", 6};
const NamePrefix kLow = {"<Low>", 5};
const NamePrefix kBillboard = {"<BB>", 4};
const NamePrefix kSelect = {"<select>", 8};
const NamePrefix kNoShadow = {"<noshadow>", 10};
const NamePrefix kAfter = {"<after>", 7};

// The prefix is recognised anywhere in the name, but the characters removed are always the
// first ones (the name holds the prefix text, so it is at least that long).
bool TakePrefix(char* name, const NamePrefix& prefix) {
    if (!strstr(name, prefix.text)) {
        return false;
    }
    size_t length = strlen(name);
    // The ranges overlap, hence memmove, and the extra byte carries the terminating zero. For
    // "<High>body" the length is 10, so 10 - 6 + 1 = 5 bytes move and "body" remains.
    memmove(name, name + prefix.removed, length - prefix.removed + 1);
    return true;
}

// "<FILE/model>rest": the model name into fileModel (when given), rest becomes the name.
// False when the closing '>' is missing.
bool TakeFilePrefix(char* name, char* fileModel) {
    if (!strstr(name, kFilePrefix)) {
        return true;
    }
    // The search starts behind the prefix text. In "<FILE/abc>arm" the '>' is at offset 9, which
    // gives a model name of 9 - 6 = 3 characters and leaves "arm".
    char* close = strchr(name + kFilePrefixLength, '>');
    if (!close) {
        return false;
    }
    if (fileModel) {
        size_t n = static_cast<size_t>(close - (name + kFilePrefixLength));
        // There is no length check here: fileModel must be as large as the name's own buffer,
        // which BuildMesh ensures by giving both kM3dNameSize.
        memcpy(fileModel, name + kFilePrefixLength, n);
        fileModel[n] = 0;
    }
    memmove(name, close + 1, strlen(close + 1) + 1);
    return true;
}

// The prefix table, in order. Flags are set only when mesh is given (the mesh name).
bool StripPrefixes(char* name, C3DMesh* mesh, char* fileModel) {
    if (!TakeFilePrefix(name, fileModel)) {
        return false;
    }
    // TakePrefix stands first in the condition so that the text is removed even without a mesh.
    // Base names are stripped this way too, which lets LinkMorphTargets compare them with the
    // stripped mesh names.
    if (TakePrefix(name, kHigh) && mesh) {
        mesh->lodClass = 1;
    }
    if (TakePrefix(name, kLow) && mesh) {
        // A name with both prefixes ends at 3, one with "<Low>" alone at 2. This relies on
        // "<High>" having been handled before.
        mesh->lodClass = mesh->lodClass == 1 ? 3 : 2;
    }
    if (TakePrefix(name, kBillboard) && mesh) {
        mesh->billboard = 1;
    }
    if (TakePrefix(name, kSelect) && mesh) {
        mesh->visible = 0;
    }
    if (TakePrefix(name, kNoShadow) && mesh) {
        mesh->noShadow = 1;
    }
    if (TakePrefix(name, kAfter) && mesh) {
        mesh->drawAfter = 1;
    }
    // Leading exclamation marks go last, once the prefixes in front of them are gone: "<BB>!!arm"
    // becomes "arm".
    size_t bangs = strspn(name, "!");
    memmove(name, name + bangs, strlen(name + bangs) + 1);
    return true;
}

// The cache key: the model's folder (up to its last '\') and the texture name with its
// extension replaced by "dds", ASCII letters upper-cased. False when the name has no '.'
// or the key would not fit the cache's path field.
bool TextureKey(const char* modelPath, const char* textureName, char* key) {
    const char* dot = strrchr(textureName, '.');
    if (!dot) {
        return false;
    }
    const char* slash = strrchr(modelPath, '\\');
    size_t folder = slash ? static_cast<size_t>(slash - modelPath) + 1 : 0;
    size_t stem = static_cast<size_t>(dot - textureName) + 1;
    // The sum leaves out the terminating zero, so it must stay below the field size. For the model
    // "data\chr\a.m3d" and the texture "Skin.bmp" the folder is 9 long and the stem, with its dot,
    // 5; with "dds" that makes 17, and the key is "DATA\CHR\SKIN.DDS".
    if (folder + stem + 3 >= static_cast<size_t>(kTexturePathSize)) {
        return false;
    }
    memcpy(key, modelPath, folder);
    memcpy(key + folder, textureName, stem);
    memcpy(key + folder + stem, "dds", 4);
    os::AsciiUpper(key);
    return true;
}

// Copies the full fixed-size field, not just up to the terminator, so the destination must have
// room for kM3dNameSize bytes.
void CopyName(char* out, const M3dName& name) {
    memcpy(out, name.data(), kM3dNameSize);
}

template <typename Key>
bool SameKeys(const std::vector<Key>& a, const std::vector<Key>& b) {
    // Empty lists are settled before memcmp, which must not be given the null pointer an empty
    // vector may return. The comparison is by bytes, so values have to match exactly to count as
    // equal.
    return a.size() == b.size() && (a.empty() || memcmp(a.data(), b.data(), a.size() * sizeof(Key)) == 0);
}

// Names, values and track counts are compared before the keys. The size checks also protect the
// loops, which index both sets by the sizes of the first.
bool SameSet(const C3DAnimeSet& a, const C3DAnimeSet& b) {
    if (memcmp(a.name, b.name, sizeof a.name) != 0 || a.value != b.value ||
        a.numBoneTracks != b.numBoneTracks || a.numMorphTracks != b.numMorphTracks ||
        a.boneTracks.size() != b.boneTracks.size() || a.morphTracks.size() != b.morphTracks.size()) {
        return false;
    }
    for (size_t i = 0; i < a.boneTracks.size(); ++i) {
        if (!SameKeys(a.boneTracks[i].positionKeys, b.boneTracks[i].positionKeys) ||
            !SameKeys(a.boneTracks[i].rotationKeys, b.boneTracks[i].rotationKeys)) {
            return false;
        }
    }
    for (size_t i = 0; i < a.morphTracks.size(); ++i) {
        if (!SameKeys(a.morphTracks[i].keys, b.morphTracks[i].keys)) {
            return false;
        }
    }
    return true;
}

// The anime sets loaded so far, by the file they came from; an entry goes with its last model.
struct SharedSets {
    std::string path;
    int32_t count;
    // A weak reference, so this list does not keep the sets alive; the models do that through
    // their shared pointers.
    std::weak_ptr<C3DAnimeSet> sets;
};
// Guards gSharedSets. ShareAnimeSets holds it through the search and the insertion, so two threads
// loading the same file cannot both miss and add equal entries.
std::mutex gSharedSetsLock;
std::vector<SharedSets> gSharedSets;

// The sets of an earlier load of path when they equal these, which then go; else these, kept
// for the next load. Compared whole, so a file changed between two loads is never mixed up.
std::shared_ptr<C3DAnimeSet> ShareAnimeSets(const char* path, std::shared_ptr<C3DAnimeSet> sets,
                                            int32_t count) {
    // Without a path there is nothing to look the sets up by, so they stay private to this model.
    if (!path) {
        return sets;
    }
    std::lock_guard<std::mutex> hold(gSharedSetsLock);
    for (size_t i = 0; i < gSharedSets.size();) {
        std::shared_ptr<C3DAnimeSet> earlier = gSharedSets[i].sets.lock();
        if (!earlier) {
            // The index is not advanced after an erase, because the next entry has moved into this
            // slot.
            gSharedSets.erase(gSharedSets.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // The counts must agree before the sets are compared, since the loop reads that many from
        // both arrays. When the contents differ the search goes on, so one path can have several
        // entries while models still use older contents.
        if (gSharedSets[i].path == path && gSharedSets[i].count == count) {
            bool same = true;
            for (int32_t k = 0; k < count && same; ++k) same = SameSet(earlier.get()[k], sets.get()[k]);
            if (same) {
                return earlier;
            }
        }
        ++i;
    }
    gSharedSets.push_back(SharedSets{path, count, sets});
    return sets;
}

}  // namespace

// The pack file stays open until LoadImage returns, because the reader works directly on its data.
// On failure the model is released and loaded is 0.
void C3DModel::Load(const char* path) {
    PackFile* file = OpenPackFile(path);
    if (!file) {
        LogPrintf("ファイル%sの読み込みに失敗.\n", path);
        Release();
        loaded = 0;
        return;
    }
    LoadImage(path, file->data, file->size);
    ClosePackFile(file);
}

void C3DModel::LoadImage(const char* path, const uint8_t* data, size_t size) {
    M3dFile file;
    M3dReader reader(data, size);
    bool ok = reader.Read(file);
    if (ok) {
        // Major 1 and minor 5 give 105. The sum is made in 64 bits, so a large major number from
        // the file does not overflow the multiplication.
        version = static_cast<int32_t>(static_cast<int64_t>(file.major) * 100 + file.minor);
        // Linking needs the complete mesh array, so it runs only if BuildMeshes succeeded. Either
        // failure ends in the Release below, which also covers a model with part of its meshes
        // built.
        ok = BuildMeshes(path, file) && LinkMorphTargets();
    }
    if (ok) {
        BuildMaterials(path, file);
        BuildBones(file);
        BuildAnimeSets(path, file);
        loaded = 1;
        return;
    }
    LogPrintf("ファイル%sの読み込みに失敗.\n", path);
    Release();
    loaded = 0;
}

// The index lists are cleared first because they refer to the previous mesh array. The new array
// gets its full size at once: LinkMorphTargets stores pointers to its elements, so it must not be
// reallocated later.
bool C3DModel::BuildMeshes(const char* path, M3dFile& file) {
    clothMeshes_.clear();
    skirtMeshes_.clear();
    clothFlag_ = -1;
    morphMeshes_.clear();
    numMeshes = static_cast<int32_t>(file.meshes.size());
    meshes = numMeshes > 0 ? new C3DMesh[numMeshes] : nullptr;
    for (int32_t i = 0; i < numMeshes; ++i) {
        if (!BuildMesh(meshes[i], file.meshes[i])) {
            return false;
        }
        file.meshes[i] = M3dMesh();  // the buffers hold the data now
    }
    return true;
}

bool C3DModel::BuildMesh(C3DMesh& mesh, M3dMesh& record) {
    mesh.model = this;
    CopyName(mesh.name, record.name);
    CopyName(mesh.baseName, record.baseName);
    char fileModel[kM3dNameSize] = {};
    // Flags and the file model come from the mesh name alone; the base name is merely stripped. A
    // missing '>' in either one fails the whole load.
    if (!StripPrefixes(mesh.name, &mesh, fileModel) || !StripPrefixes(mesh.baseName, nullptr, nullptr)) {
        return false;
    }
    if (fileModel[0] != 0) {
        C3DModel* registered = ModelRegistry::Find(fileModel);
        // A model name that is not registered is no error: the mesh is loaded without a sub-model.
        if (registered) {
            mesh.subModel = new C3DModel;
            mesh.subModel->Instance(registered);
        }
    }

    const size_t vertexCount = record.vertices.size();
    mesh.numVertices = static_cast<int32_t>(vertexCount);
    mesh.sourceVB = MeshBuffer::CreateVertices(vertexCount * kSkinVertexSize, kSkinVertexFvf);
    mesh.drawVB = MeshBuffer::CreateVertices(vertexCount * kDrawVertexSize, kDrawVertexFvf);
    if (!mesh.sourceVB) {
        return false;
    }
    if (ModelMotionBlurOn() && motionBlur) {
        for (MeshBuffer*& history : mesh.historyVB) {
            history = MeshBuffer::CreateVertices(vertexCount * kDrawVertexSize, kDrawVertexFvf);
        }
    }
    SkinVertex* vertices = static_cast<SkinVertex*>(mesh.sourceVB->Lock());
    float sum[3] = {0, 0, 0};
    for (size_t v = 0; v < vertexCount; ++v) {
        if (vertices) {
            vertices[v] = record.vertices[v];
        }
        // The sum is taken from the record and not from the buffer, so the centroid is right even
        // if the lock gave no memory.
        for (int k = 0; k < 3; ++k) {
            sum[k] += record.vertices[v].position[k];
        }
    }
    mesh.sourceVB->Unlock();
    // Guards the division; an empty mesh keeps the centroid it was constructed with. Three
    // vertices with x of 0, 3 and 6 sum to 9 and give 3.
    if (vertexCount > 0) {
        float reciprocal = 1.0f / static_cast<float>(vertexCount);
        for (int k = 0; k < 3; ++k) {
            mesh.centroid[k] = sum[k] * reciprocal;
        }
    }
    if (mesh.subModel) {
        memcpy(mesh.subModelOrigin, mesh.centroid, sizeof mesh.centroid);
    }

    mesh.indexBits = record.indexBits;
    // The file has one material number per triangle, so the length of that list is the triangle
    // count.
    const size_t triangleCount = record.materials.size();
    mesh.numTriangles = static_cast<int32_t>(triangleCount);
    // An index width other than 16 is stored as 32-bit indices.
    const bool wide = record.indexBits != 16;
    mesh.indexBuffer = MeshBuffer::CreateIndices(3 * triangleCount, wide);
    if (!mesh.indexBuffer) {
        return false;
    }
    void* indices = mesh.indexBuffer->Lock();
    for (size_t i = 0; indices && i < record.indices.size(); ++i) {
        if (wide) {
            static_cast<uint32_t*>(indices)[i] = record.indices[i];
        } else {
            static_cast<uint16_t*>(indices)[i] = static_cast<uint16_t>(record.indices[i]);
        }
    }
    mesh.indexBuffer->Unlock();

    // Neighbouring triangles of the same material form one subset. Materials 2, 2, 5, 2 give
    // three: material 2 from triangle 0 with 2 triangles, 5 from triangle 2 with 1, and 2 again
    // from triangle 3 with 1. Triangles are not reordered, so a material can own several subsets.
    for (size_t t = 0; t < triangleCount; ++t) {
        uint8_t material = record.materials[t];
        if (t > 0 && material == record.materials[t - 1]) {
            mesh.subsets.back()->triangleCount += 1;
        } else {
            mesh.subsets.push_back(new MeshSubset{material, static_cast<int32_t>(t), 1});
        }
    }
    return true;
}

// Works in three passes: find each target's base and count its targets, fill the bases' target
// arrays, then list the targets for UpdatePose. The arrays can be sized only after the first pass
// has finished counting.
bool C3DModel::LinkMorphTargets() {
    for (int32_t a = 0; a < numMeshes; ++a) {
        C3DMesh& target = meshes[a];
        // An empty base name makes an ordinary mesh, even next to a mesh whose name is empty.
        if (target.baseName[0] == 0) {
            continue;
        }
        for (int32_t b = 0; b < numMeshes; ++b) {
            C3DMesh& base = meshes[b];
            // The first other mesh with the matching name becomes the base. If none matches, the
            // mesh stays an ordinary one and the load goes on.
            if (b == a || strcmp(base.name, target.baseName) != 0) {
                continue;
            }
            // Skinning reads a target up to its base's vertex count.
            if (target.numVertices < base.numVertices) {
                return false;
            }
            target.morphBase = &base;
            base.morphTargetCount += 1;
            SkinVertex* tv = static_cast<SkinVertex*>(target.sourceVB->Lock());
            SkinVertex* bv = static_cast<SkinVertex*>(base.sourceVB->Lock());
            for (int32_t v = 0; tv && bv && v < base.numVertices; ++v) {
                for (int k = 0; k < 3; ++k) {
                    // Target positions become differences from the base, in place: a base x of 2
                    // and a target x of 2.5 leave 0.5. Normals are untouched, as are target
                    // vertices past the base's count.
                    tv[v].position[k] -= bv[v].position[k];
                }
            }
            base.sourceVB->Unlock();
            target.sourceVB->Unlock();
            break;
        }
    }
    for (int32_t b = 0; b < numMeshes; ++b) {
        C3DMesh& base = meshes[b];
        // A mesh without targets gets an array of length zero, not a null pointer.
        base.morphTargets = new C3DMesh*[base.morphTargetCount > 0 ? base.morphTargetCount : 0];
        int32_t n = 0;
        for (int32_t a = 0; a < numMeshes && n < base.morphTargetCount; ++a) {
            if (meshes[a].morphBase == &base) {
                base.morphTargets[n++] = &meshes[a];
            }
        }
    }
    // UpdatePose goes through this list, so a mesh missing from it would not get its morph weight
    // from the animation.
    for (int32_t a = 0; a < numMeshes; ++a) {
        if (meshes[a].morphBase) {
            morphMeshes_.push_back(a);
        }
    }
    return true;
}

void C3DModel::BuildMaterials(const char* path, M3dFile& file) {
    numMaterials = static_cast<int32_t>(file.materials.size());
    materials = numMaterials > 0 ? new C3DMaterial[numMaterials] : nullptr;
    for (int32_t i = 0; i < numMaterials; ++i) {
        const M3dMaterial& record = file.materials[i];
        C3DMaterial& m = materials[i];
        CopyName(m.textureName, record.textureName);
        CopyName(m.name, record.name);
        memcpy(m.color, record.color, sizeof m.color);
        m.diffuse = record.diffuse;
        m.ambient = record.ambient;
        m.emissive = record.emissive;
        m.specular = record.specular;
        m.power = record.power;
        char key[kTexturePathSize];
        // A material without a texture name, or whose name yields no key, is kept but not bound to
        // the cache.
        if (m.textureName[0] != 0 && TextureKey(path, m.textureName, key)) {
            // The stored name gets the extension the key uses.
            char* dot = strrchr(m.textureName, '.');
            // The dot, "dds" and the zero must fit the name field: in "Skin.bmp" the dot is at 4,
            // so the last byte written is at 8. A name too long for this stays as it was, while
            // the texture is still bound by its key.
            if (static_cast<size_t>(dot - m.textureName) + 4 < static_cast<size_t>(kM3dNameSize)) {
                memcpy(dot + 1, "dds", 4);
            }
            m.cacheIndex = ModelTextureCache::Bind(key, &m.texture);
        }
    }
}

void C3DModel::BuildBones(M3dFile& file) {
    numBones = static_cast<int32_t>(file.bones.size());
    bones = numBones > 0 ? new C3DBone[numBones] : nullptr;
    for (int32_t i = 0; i < numBones; ++i) {
        const M3dBone& record = file.bones[i];
        C3DBone& bone = bones[i];
        bone.index = i;
        CopyName(bone.name, record.name);
        CopyName(bone.parentName, record.parentName);
        // Must come before the loop, which runs to childCount and writes into the name slots.
        bone.AllocateChildren(static_cast<int32_t>(record.childNames.size()));
        for (int32_t c = 0; c < bone.childCount; ++c) {
            memcpy(bone.childNames[c], record.childNames[c].data(), kM3dNameSize);
        }
        CopyName(bone.tag, record.tag);
        memcpy(bone.bindPosition, record.bindPosition, sizeof bone.bindPosition);
        memcpy(bone.bindExtra1, record.bindExtra1, sizeof bone.bindExtra1);
        memcpy(bone.bindExtra2, record.bindExtra2, sizeof bone.bindExtra2);
        bone.bindFlags = record.bindFlags;
        bone.bindMatrix = PoseMatrixFromFile(record.matrix);
    }
    // Linking waits until the whole array is filled, so that a bone can refer by name to one that
    // comes later in the file.
    LinkBones();
}

void C3DModel::BuildAnimeSets(const char* path, M3dFile& file) {
    numAnimeSets = static_cast<int32_t>(file.animeSets.size());
    animeSets = nullptr;
    if (numAnimeSets == 0) {
        return;
    }
    // The array comes from new[], so the pointer needs the array deleter; the default one of this
    // pointer type would use plain delete.
    std::shared_ptr<C3DAnimeSet> built(new C3DAnimeSet[numAnimeSets], std::default_delete<C3DAnimeSet[]>());
    for (int32_t i = 0; i < numAnimeSets; ++i) {
        M3dAnimeSet& record = file.animeSets[i];
        C3DAnimeSet& set = built.get()[i];
        CopyName(set.name, record.name);
        set.value = record.value;
        // The key lists are moved out of the file record, which is why the counts below are taken
        // from the set and not from the record.
        set.boneTracks = std::move(record.boneTracks);
        set.morphTracks = std::move(record.morphTracks);
        set.numBoneTracks = static_cast<int32_t>(set.boneTracks.size());
        set.numMorphTracks = static_cast<int32_t>(set.morphTracks.size());
    }
    // The result may be the array of an earlier load, with the one built here already freed, so
    // animeSets must be taken from the owner. Other models may be using the same sets: a write
    // through animeSets would change their animation too.
    animeSetsOwner_ = ShareAnimeSets(path, std::move(built), numAnimeSets);
    animeSets = animeSetsOwner_.get();
}
