// The textures of every model material, shared by key (the upper-case pack path) and counted
// by reference. One static table for the whole run. Loader threads bind entries while the game
// thread releases them, so every access takes the cache's own lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace gpu {
class Texture;
}

const int kTextureCacheEntries = 256;
const int kTexturePathSize = 260;

struct TextureCacheEntry {
    char path[kTexturePathSize];  // empty = free
    gpu::Texture* texture;        // null when the file could not be opened or decoded
    int32_t references;
};

// Makes a texture from a whole file image (DDS); null when it cannot be decoded.
using TextureFileLoader = gpu::Texture* (*)(const uint8_t* data, size_t size);
using TextureReleaser = void (*)(gpu::Texture* texture);

class ModelTextureCache {
public:
    // The entry whose path equals key gains a reference; otherwise the first free entry takes
    // the key, loads the file named by it from the packs and gains a reference. Returns the
    // entry index and its texture, or -1 and null when the cache is full or the key too long.
    static int Bind(const char* key, gpu::Texture** texture);
    // One reference less for an entry index 0 to 255 (others are ignored); at 0 references
    // the texture is released and the path emptied.
    static void Release(int index);

    // A copy of one entry, for tests and the debug overlay.
    static TextureCacheEntry Entry(int index);
    // Replaces the texture factory (the GPU layer's by default); null restores it.
    static void SetTextureFunctions(TextureFileLoader loader, TextureReleaser releaser);

private:
    static TextureCacheEntry entries_[kTextureCacheEntries];
    static std::mutex lock_;
};
