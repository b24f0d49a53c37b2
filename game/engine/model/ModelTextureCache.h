// The textures of every model material, shared by key (the upper-case pack path) and counted
// by reference: one table for the whole run, bound by loader threads and released by the game
// thread.
#pragma once

#include "engine/model/TextureCacheTable.h"

class ModelTextureCache {
public:
    // As TextureCacheTable::Bind, and *texture is null when -1 is returned.
    static int Bind(const char* key, gpu::Texture** texture);
    static void Release(int index);
    // A copy of one entry, for tests and the debug overlay.
    static TextureCacheEntry Entry(int index);
    // Replaces the texture factory (the GPU layer's by default); null restores it.
    static void SetTextureFunctions(TextureFileLoader loader, TextureReleaser releaser);

private:
    static TextureCacheTable table_;
};
