// libFuzzer target: any byte string given to the .m3d loader either loads or is refused, never
// overruns, and leaves a model that poses, skins and deletes safely.
#include <cstddef>
#include <cstdint>

#include "engine/model/C3DModel.h"
#include "engine/model/ModelTextureCache.h"

namespace {
gpu::Texture* NoTexture(const uint8_t*, size_t) {
    return nullptr;
}
void NoRelease(gpu::Texture*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = (ModelTextureCache::SetTextureFunctions(NoTexture, NoRelease), true);
    (void)once;
    C3DModel* model = new C3DModel;
    model->LoadImage("Fuzz\\model.m3d", data, size);
    for (int s = 0; s < model->numAnimeSets && s < 4; ++s) {
        model->SetAnime(s, model->animeSets[s].name, 3.5f, 0.7f);
    }
    model->UpdatePose();
    for (int m = 0; m < model->numMeshes; ++m) {
        model->meshes[m].UpdateVertices(1);
    }
    delete model;
    return 0;
}
