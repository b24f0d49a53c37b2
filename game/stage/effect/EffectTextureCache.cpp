// Effect texture cache.
#include "stage/effect/EffectTextureCache.h"

// Forwards each call to one static table, so all callers share the same textures and the index
// from Bind is what Release and Entry expect.
TextureCacheTable EffectTextureCache::table_;

int EffectTextureCache::Bind(const char* key, gpu::Texture** texture) {
    return table_.Bind(key, texture);
}

void EffectTextureCache::Release(int index) {
    table_.Release(index);
}

TextureCacheEntry EffectTextureCache::Entry(int index) {
    return table_.Entry(index);
}

void EffectTextureCache::SetTextureFunctions(TextureFileLoader loader, TextureReleaser releaser) {
    table_.SetTextureFunctions(loader, releaser);
}
