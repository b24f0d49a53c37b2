// What the fuzzed loader links against but never reaches: physics objects and cloth, mesh
// drawing and GPU textures.
#include "engine/model/C3DMesh.h"
#include "engine/model/C3DModel.h"
#include "engine/physics/C3DPhyobj.h"
#include "platform/gpu/Texture.h"
#include "platform/gpu/TextureLoader.h"
#include "platform/physics/ClothMesh.h"
#include "platform/physics/Scene.h"

C3DPhyobj::C3DPhyobj() {}
C3DPhyobj::~C3DPhyobj() {}

void C3DMesh::Draw(int, const gpu::Matrix&, float) {}

// Loading never cooks cloth; releasing a mesh finds none to free.
void C3DModel::CreateCloth() {}
bool C3DModel::SetClothFlag(int32_t) {
    return false;
}
bool C3DModel::SetSkirtWind(float, float, float) {
    return false;
}
namespace phys {
ClothMesh::~ClothMesh() {}
void Scene::ReleaseCloth(Cloth&) {}
}  // namespace phys

namespace gpu {
Texture::~Texture() {}
Texture* CreateTextureFromDds(const uint8_t*, size_t, uint32_t) {
    return nullptr;
}
}  // namespace gpu
