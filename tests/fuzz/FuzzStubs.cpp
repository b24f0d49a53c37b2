// What the fuzzed loader links against but never reaches: the application object, physics
// objects, mesh drawing and GPU textures.
#include "App.h"
#include "C3DMesh.h"
#include "C3DPhyobj.h"
#include "Texture.h"
#include "TextureLoader.h"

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
