// Model texture cache.
#include "engine/model/ModelTextureCache.h"

#include <cstring>

#include "engine/PackFile.h"
#include "platform/gpu/Texture.h"
#include "platform/gpu/TextureLoader.h"

TextureCacheEntry ModelTextureCache::entries_[kTextureCacheEntries];
std::mutex ModelTextureCache::lock_;

namespace {

// The file read whole from the packs becomes a texture with no colour key.
gpu::Texture* DefaultLoader(const uint8_t* data, size_t size) {
    return gpu::CreateTextureFromDds(data, size, 0);
}
void DefaultReleaser(gpu::Texture* texture) {
    delete texture;
}

TextureFileLoader gLoader = DefaultLoader;
TextureReleaser gReleaser = DefaultReleaser;

gpu::Texture* LoadFromPacks(const char* key) {
    PackFile* file = OpenPackFile(key);
    if (!file) {
        return nullptr;
    }
    gpu::Texture* texture = gLoader(file->data, file->size);
    ClosePackFile(file);
    return texture;
}

}  // namespace

int ModelTextureCache::Bind(const char* key, gpu::Texture** texture) {
    *texture = nullptr;
    if (!key || key[0] == 0 || strnlen(key, kTexturePathSize) >= static_cast<size_t>(kTexturePathSize)) {
        return -1;
    }
    std::lock_guard<std::mutex> hold(lock_);
    for (int i = 0; i < kTextureCacheEntries; ++i) {
        TextureCacheEntry& e = entries_[i];
        if (e.references > 0 && strcmp(e.path, key) == 0) {
            e.references += 1;
            *texture = e.texture;
            return i;
        }
    }
    for (int i = 0; i < kTextureCacheEntries; ++i) {
        TextureCacheEntry& e = entries_[i];
        if (e.references == 0) {
            strcpy(e.path, key);
            // A texture that cannot be loaded still takes the key and the reference: later
            // materials with the same key share the empty entry.
            e.texture = LoadFromPacks(key);
            e.references = 1;
            *texture = e.texture;
            return i;
        }
    }
    return -1;
}

void ModelTextureCache::Release(int index) {
    if (index < 0 || index >= kTextureCacheEntries) {
        return;
    }
    std::lock_guard<std::mutex> hold(lock_);
    TextureCacheEntry& e = entries_[index];
    if (e.references <= 0) {
        return;
    }
    e.references -= 1;
    if (e.references == 0) {
        if (e.texture) {
            gReleaser(e.texture);
        }
        e.texture = nullptr;
        e.path[0] = 0;
    }
}

TextureCacheEntry ModelTextureCache::Entry(int index) {
    TextureCacheEntry copy{};
    if (index >= 0 && index < kTextureCacheEntries) {
        std::lock_guard<std::mutex> hold(lock_);
        copy = entries_[index];
    }
    return copy;
}

void ModelTextureCache::SetTextureFunctions(TextureFileLoader loader, TextureReleaser releaser) {
    std::lock_guard<std::mutex> hold(lock_);
    gLoader = loader ? loader : DefaultLoader;
    gReleaser = releaser ? releaser : DefaultReleaser;
}
