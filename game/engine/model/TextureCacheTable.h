// A table of textures shared by key (the upper-case pack path) and counted by reference: the
// model materials and the effect scripts each keep one for the whole run. Loader threads may
// bind entries while the game thread releases them, so every access takes the table's lock.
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

class TextureCacheTable {
public:
    TextureCacheTable();
    virtual ~TextureCacheTable();

    // The entry whose path equals key gains a reference; otherwise the first free entry takes
    // the key, loads the file named by it from the packs (a missing or undecodable file leaves
    // it empty) and gains a reference. Returns the entry index and sets *texture, or returns -1
    // and leaves *texture as it was when the table is full or the key empty or too long.
    int Bind(const char* key, gpu::Texture** texture);
    // One reference less for an entry index 0 to 255 (others are ignored); at 0 references
    // the texture is released and the path emptied.
    void Release(int index);
    // A copy of one entry (zeroed for an index outside the table).
    TextureCacheEntry Entry(int index);
    // Replaces the texture factory (the GPU layer's by default); null restores it.
    void SetTextureFunctions(TextureFileLoader loader, TextureReleaser releaser);

private:
    gpu::Texture* LoadFromPacks(const char* key);

    TextureCacheEntry entries_[kTextureCacheEntries];
    TextureFileLoader loader_;
    TextureReleaser releaser_;
    std::mutex lock_;
};
