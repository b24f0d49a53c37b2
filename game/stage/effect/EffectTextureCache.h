// The textures of the effect scripts, shared by key (the upper-case pack path) and counted by
// reference: a second table like the model materials', for the whole run.
#pragma once

#include "engine/model/ModelTextureCache.h"

class EffectTextureCache {
public:
    // The entry holding key gains a reference; otherwise the first free entry takes the key,
    // loads the file (a missing or undecodable file leaves it empty) and gains a reference.
    // Returns the index and its texture, or -1 (texture untouched) when the table is full or
    // the key too long.
    static int Bind(const char* key, gpu::Texture** texture);
    // One reference less for index 0 to 255 (others ignored); at 0 the texture is released.
    static void Release(int index);
    static TextureCacheEntry Entry(int index);
    // Replaces the texture factory (tests); null restores the GPU layer's.
    static void SetTextureFunctions(TextureFileLoader loader, TextureReleaser releaser);

private:
    static TextureCacheEntry entries_[kTextureCacheEntries];
};
