// The textures of the effect scripts, shared by key (the upper-case pack path) and counted by
// reference: a second table beside the model materials', for the whole run.
#pragma once

#include "engine/model/TextureCacheTable.h"

class EffectTextureCache {
public:
    // As TextureCacheTable::Bind: a full table or a bad key returns -1, texture untouched.
    static int Bind(const char* key, gpu::Texture** texture);
    static void Release(int index);
    static TextureCacheEntry Entry(int index);
    // Replaces the texture factory (tests); null restores the GPU layer's.
    static void SetTextureFunctions(TextureFileLoader loader, TextureReleaser releaser);

private:
    static TextureCacheTable table_;
};
