// Model texture cache.
#include "engine/model/ModelTextureCache.h"

TextureCacheTable ModelTextureCache::table_;

// The table leaves *texture untouched when it fails, hence the clearing first. Null with a valid
// index means the file gave no texture, yet the reference still has to be released.
int ModelTextureCache::Bind(const char* key, gpu::Texture** texture) {
    *texture = nullptr;
    return table_.Bind(key, texture);
}

void ModelTextureCache::Release(int index) {
    table_.Release(index);
}

TextureCacheEntry ModelTextureCache::Entry(int index) {
    return table_.Entry(index);
}

void ModelTextureCache::SetTextureFunctions(TextureFileLoader loader, TextureReleaser releaser) {
    table_.SetTextureFunctions(loader, releaser);
}
