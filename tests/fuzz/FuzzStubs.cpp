// What the fuzzed loader links against but never reaches: the application object, physics
// objects, mesh drawing and GPU textures.
#include "engine/App.h"
#include "engine/model/C3DMesh.h"
#include "engine/physics/C3DPhyobj.h"
#include "platform/gpu/Texture.h"
#include "platform/gpu/TextureLoader.h"

App* gApp = nullptr;

C3DPhyobj::C3DPhyobj() {}
C3DPhyobj::~C3DPhyobj() {}

void C3DMesh::Draw(int, const gpu::Matrix&, float) {}

namespace gpu {
Texture::~Texture() {}
Texture* CreateTextureFromDds(const uint8_t*, size_t, uint32_t) {
    return nullptr;
}
}  // namespace gpu
