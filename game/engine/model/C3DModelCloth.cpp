// Cloth of a model's "[cloth]" meshes: each is cooked and made a cloth of the current scene that
// writes into the mesh's receive buffers, with the triangles of "[pin]" materials pinned to the
// model's physics objects. A mesh that cannot have cloth is drawn as an ordinary skinned mesh.
#include <cstring>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/model/C3DModel.h"
#include "engine/model/MeshBuffer.h"
#include "engine/model/ModelContext.h"
#include "engine/physics/C3DPhyobj.h"
#include "engine/physics/Physics.h"
#include "platform/physics/Actor.h"
#include "platform/physics/Cloth.h"
#include "platform/physics/ClothMesh.h"
#include "platform/physics/PhysMath.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

namespace {

const float kWeldDistance = 0.001f;
const float kThickness = 0.0001f;
const float kBendingStiffness = 0.1f;
const float kStretchingStiffness = 0.9f;
const float kFriction = 1.0f;
const char kSkirtName[] = "[cloth]skirt";
const char kPinTag[] = "[pin]";

// The rigid and fixed tags win over "[cloth]", wherever either stands in the name:
// "[cloth][rigid]cape" gets no cloth. "[fixed]" includes its closing bracket, so it does not match
// "[fixedEx]" and both spellings have to be listed.
bool IsClothMesh(const char* name) {
    for (const char* rigid : {"[fixed]", "[fixedEx]", "[rigid]", "[rigidEx]"}) {
        if (strstr(name, rigid)) {
            return false;
        }
    }
    return strstr(name, "[cloth]") != nullptr;
}

phys::Cloth* ClothOf(const C3DMesh& mesh) {
    return mesh.cloth ? static_cast<phys::Cloth*>(mesh.cloth->cloth) : nullptr;
}

// The mesh's triangle list as 32-bit indices (a 16-bit buffer is widened); false when the
// buffer is short or an index is at or above the vertex count.
bool ReadIndices(const C3DMesh& mesh, std::vector<uint32_t>& out) {
    const size_t count = size_t(mesh.numTriangles) * 3;
    const MeshBuffer* ib = mesh.indexBuffer;
    if (!ib || count == 0) {
        return false;
    }
    const bool wide = ib->BufferKind() == MeshBuffer::kIndices32;
    // The size check comes before the reads: 10 triangles are 30 indices, so the buffer must hold
    // 60 bytes at 16 bits or 120 at 32 bits.
    if (ib->Size() < count * (wide ? 4 : 2)) {
        return false;
    }
    out.resize(count);
    const uint8_t* bytes = static_cast<const uint8_t*>(ib->LockRead());
    for (size_t i = 0; i < count; ++i) {
        if (wide) {
            std::memcpy(&out[i], bytes + 4 * i, 4);
        } else {
            uint16_t v;
            std::memcpy(&v, bytes + 2 * i, 2);
            out[i] = v;
        }
        // AttachPins later uses these values to index the record's vertices without a check of its
        // own. The cast relies on CreateCloth having skipped meshes with no vertices or a negative
        // count.
        if (out[i] >= uint32_t(mesh.numVertices)) {
            return false;
        }
    }
    return true;
}

// Steps 2 to 4: the record with its receive buffers filled from the source vertices.
ClothData* NewRecord(const C3DMesh& mesh, const float* modelPosition, const std::vector<uint32_t>& indices) {
    auto* c = new ClothData{};
    c->numVertices = mesh.numVertices;
    c->maxVertices = 3 * mesh.numVertices;
    c->numIndices = c->numParentIndices = 3 * mesh.numTriangles;
    c->maxIndices = 3 * mesh.numTriangles;
    c->vertices = new DrawVertex[size_t(c->maxVertices)]();
    c->indices = new uint32_t[size_t(c->maxIndices)]();
    c->parentIndices = new uint32_t[size_t(c->maxIndices)]();
    const auto* source = static_cast<const SkinVertex*>(mesh.sourceVB->LockRead());
    for (int32_t i = 0; i < mesh.numVertices; ++i) {
        DrawVertex& v = c->vertices[i];
        for (int k = 0; k < 3; ++k) {
            // Adding the model's position takes the vertices out of model space by translation
            // alone. AttachPins depends on this, because it subtracts a shape's global position
            // from them.
            v.position[k] = source[i].position[k] + modelPosition[k];
            v.normal[k] = source[i].normal[k];
        }
        v.uv[0] = source[i].uv[0];
        v.uv[1] = source[i].uv[1];
    }
    std::memcpy(c->indices, indices.data(), indices.size() * 4);
    std::memcpy(c->parentIndices, indices.data(), indices.size() * 4);
    return c;
}

// Step 5: cooking over the source positions (model space).
phys::ClothMesh* CookMesh(const C3DMesh& mesh, const std::vector<uint32_t>& indices) {
    phys::ClothMeshDesc desc{uint32_t(mesh.numVertices),
                             mesh.sourceVB->LockRead(),
                             uint32_t(kSkinVertexSize),
                             uint32_t(mesh.numTriangles),
                             indices.data(),
                             kWeldDistance};
    std::vector<uint8_t> cooked;
    if (!phys::CookCloth(desc, cooked)) {
        return nullptr;
    }
    auto* clothMesh = new phys::ClothMesh;
    if (!clothMesh->Init(cooked.data(), cooked.size())) {
        delete clothMesh;
        return nullptr;
    }
    return clothMesh;
}

// With blur there are kClothDrawBuffers pairs of buffers, otherwise the first pair alone. They are
// sized by the record's maximum counts, not the current ones, so a cloth whose vertex count grows
// up to maxVertices still fits.
void CreateDrawBuffers(ClothData& c, bool blur) {
    const int count = blur ? kClothDrawBuffers : 1;
    for (int i = 0; i < count; ++i) {
        c.drawVB[i] = MeshBuffer::CreateVertices(size_t(c.maxVertices) * kDrawVertexSize, kDrawVertexFvf);
        c.drawIB[i] = MeshBuffer::CreateIndices(size_t(c.maxIndices), true);
    }
}

// The pin target of a "[pin]" material: the text after the tag up to the next '/'.
bool PinTarget(const char* materialName, std::string& target) {
    const char* tag = strstr(materialName, kPinTag);
    if (!tag) {
        return false;
    }
    // sizeof counts the terminating zero, so the subtraction steps over the five characters of the
    // tag. "[pin]Head/skin" gives "Head", and "[pin]Head" without a slash gives "Head" too.
    const char* start = tag + sizeof kPinTag - 1;
    const char* end = strchr(start, '/');
    target.assign(start, end ? size_t(end - start) : strlen(start));
    return true;
}

// The first physics object with exactly this name decides. If it has no actor the result is null,
// even when a later object has the same name.
phys::Shape* PinShape(const C3DModel& model, const std::string& target) {
    for (const C3DPhyobj* object : model.phyobjs) {
        if (target == object->name) {
            return object->actor ? &object->actor->GetShape() : nullptr;
        }
    }
    return nullptr;
}

// Step 8: every index position of a pinned subset attaches its vertex at its offset in the
// shape's frame.
void AttachPins(const C3DModel& model, const C3DMesh& mesh, const ClothData& c, phys::Cloth& cloth) {
    for (const MeshSubset* subset : mesh.subsets) {
        // A subset with a bad material index or triangle range is skipped, since both are used as
        // array indices below. The sum is made in 64 bits so that two large values cannot wrap and
        // pass the test.
        if (subset->material >= model.numMaterials || subset->firstTriangle < 0 ||
            subset->triangleCount < 0 ||
            int64_t(subset->firstTriangle) + subset->triangleCount > mesh.numTriangles) {
            continue;
        }
        std::string target;
        if (!PinTarget(model.materials[subset->material].name, target)) {
            continue;
        }
        phys::Shape* shape = PinShape(model, target);
        if (!shape) {
            continue;
        }
        const phys::Pose pose = shape->GlobalPose();
        const int32_t end = 3 * (subset->firstTriangle + subset->triangleCount);
        // A subset starting at triangle 2 with 3 triangles covers index positions 6 to 14. A
        // vertex shared by several of its triangles is attached once per occurrence, at the same
        // offset.
        for (int32_t at = 3 * subset->firstTriangle; at < end; ++at) {
            const uint32_t v = c.indices[at];
            const float* p = c.vertices[v].position;
            // The offset undoes the shape's position first and then its rotation. With a shape at
            // (0, 10, 0) that is not rotated, a vertex at (1, 12, 0) gets the offset (1, 2, 0).
            phys::Vec3 local =
                phys::InverseRotate(pose.orientation, phys::Sub(phys::Vec3{p[0], p[1], p[2]}, pose.position));
            cloth.AttachVertexToShape(v, *shape, local);
        }
    }
}

}  // namespace

// Can be called again: meshes that already have a cloth are passed over, and those left without
// one, for instance because there was no scene, are tried anew. A failure affects one mesh and the
// loop goes on.
void C3DModel::CreateCloth() {
    for (int32_t i = 0; i < numMeshes; ++i) {
        C3DMesh& mesh = meshes[i];
        if (mesh.isCloth || mesh.cloth || !IsClothMesh(mesh.name) || !mesh.sourceVB ||
            mesh.numVertices <= 0) {
            continue;
        }
        std::vector<uint32_t> indices;
        if (!ReadIndices(mesh, indices)) {
            LogPrintf("cloth mesh %s has broken indices; drawn without cloth\n", mesh.name);
            continue;
        }
        phys::Scene* scene = CurrentPhysicsScene();
        if (!scene) {
            continue;
        }
        ClothData* c = NewRecord(mesh, position, indices);
        auto* clothMesh = CookMesh(mesh, indices);
        phys::ClothDesc desc = phys::DefaultClothDesc();
        desc.mesh = clothMesh;
        desc.thickness = kThickness;
        desc.bendingStiffness = kBendingStiffness;
        desc.stretchingStiffness = kStretchingStiffness;
        desc.friction = kFriction;
        // The group is also kept in the record below, because SetClothFlag needs it to put the
        // cloth back after it was moved to kClothOffGroup.
        desc.group = uint32_t(isEnemy ? kEnemyClothGroup : kClothGroup);
        desc.selfCollision = true;
        // These are raw pointers into the record: its vertex array, vertex count and dirty flags.
        // The array must therefore neither move nor be freed while the cloth can still write to
        // it.
        desc.receive =
            phys::ClothReceiveBuffers{c->vertices[0].position,  c->vertices[0].normal, kDrawVertexSize,
                                      uint32_t(c->maxVertices), &c->numVertices,       &c->dirtyFlags};
        desc.handle = &c->cloth;
        phys::Cloth* cloth = clothMesh ? scene->CreateCloth(desc) : nullptr;
        if (!cloth) {
            // Without a cloth the mesh is an ordinary one again.
            LogPrintf("cloth of mesh %s could not be made; drawn skinned\n", mesh.name);
            // The cooked mesh is not yet entered in the record at this point, so it is deleted
            // separately; it may be null if cooking failed.
            delete clothMesh;
            C3DMesh::ReleaseCloth(c);
            delete c;
            continue;
        }
        mesh.isCloth = 1;
        mesh.cloth = c;
        KeepClothMesh(i);
        // The new cloth starts in its own group whatever flag was set before. Forgetting the flag
        // makes the next SetClothFlag visit the cloths instead of returning early.
        clothFlag_ = -1;
        c->cloth = cloth;
        c->clothMesh = clothMesh;
        c->group = int32_t(desc.group);
        CreateDrawBuffers(*c, ModelMotionBlurOn() && motionBlur);
        AttachPins(*this, mesh, *c, *cloth);
    }
}

// For a model that is not an instance this is the list CreateCloth built. For an instance the list
// is rebuilt on each call, so a reference from an earlier call sees its contents replaced.
const std::vector<int32_t>& C3DModel::ClothMeshes() {
    if (isInstance) {
        // The source's meshes may have gained their cloths after this instance was made.
        clothMeshes_.clear();
        skirtMeshes_.clear();
        for (int32_t i = 0; i < numMeshes; ++i) {
            if (meshes[i].cloth) {
                KeepClothMesh(i);
            }
        }
    }
    return clothMeshes_;
}

void C3DModel::KeepClothMesh(int32_t i) {
    clothMeshes_.push_back(i);
    // The whole name must match, so "[cloth]skirt2" is listed as a cloth but not as a skirt.
    if (strcmp(meshes[i].name, kSkirtName) == 0) {
        skirtMeshes_.push_back(i);
    }
}

const std::vector<int32_t>& C3DModel::SkirtMeshes() {
    // Called for its side effect: on an instance it rebuilds the skirt list along with the cloth
    // list.
    ClothMeshes();
    return skirtMeshes_;
}

// Zero moves the cloths to kClothOffGroup and other values give them back their recorded group.
// The shortcut is limited to unshared meshes, because the flag is remembered per model while
// another model can change the groups of shared cloths.
bool C3DModel::SetClothFlag(int32_t on) {
    const int32_t flag = on == 0 ? 0 : 1;
    // The cloths already have the groups this flag gives: nothing to visit.
    if (flag == clothFlag_ && !isInstance && !meshesShared_) {
        return true;
    }
    for (int32_t i : ClothMeshes()) {
        if (phys::Cloth* cloth = ClothOf(meshes[i])) {
            cloth->SetGroup(uint32_t(flag == 0 ? kClothOffGroup : meshes[i].cloth->group));
        }
    }
    clothFlag_ = flag;
    return true;
}

bool C3DModel::SetSkirtWind(float x, float y, float z) {
    for (int32_t i : SkirtMeshes()) {
        if (phys::Cloth* cloth = ClothOf(meshes[i])) {
            cloth->SetWindAcceleration(phys::Vec3{x, y, z});
        }
    }
    return true;
}
