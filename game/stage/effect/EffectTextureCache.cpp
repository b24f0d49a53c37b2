// Effect texture cache. Only the game thread binds and releases effect textures.
#include "stage/effect/EffectTextureCache.h"

#include <cstring>

#include "engine/PackFile.h"
#include "platform/gpu/Texture.h"
#include "platform/gpu/TextureLoader.h"

TextureCacheEntry EffectTextureCache::entries_[kTextureCacheEntries];

namespace {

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
    if (!file)
        return nullptr;
    gpu::Texture* texture = gLoader(file->data, file->size);
    ClosePackFile(file);
    return texture;
}

}  // namespace

int EffectTextureCache::Bind(const char* key, gpu::Texture** texture) {
    if (!key || key[0] == 0 || strnlen(key, kTexturePathSize) >= static_cast<size_t>(kTexturePathSize))
        return -1;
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
            e.texture = LoadFromPacks(key);
            e.references = 1;
            *texture = e.texture;
            return i;
        }
    }
    return -1;
}

void EffectTextureCache::Release(int index) {
    if (index < 0 || index >= kTextureCacheEntries)
        return;
    TextureCacheEntry& e = entries_[index];
    if (e.references <= 0)
        return;
    e.references -= 1;
    if (e.references == 0) {
        if (e.texture)
            gReleaser(e.texture);
        e.texture = nullptr;
        e.path[0] = 0;
    }
}

TextureCacheEntry EffectTextureCache::Entry(int index) {
    TextureCacheEntry copy{};
    if (index >= 0 && index < kTextureCacheEntries)
        copy = entries_[index];
    return copy;
}

void EffectTextureCache::SetTextureFunctions(TextureFileLoader loader, TextureReleaser releaser) {
    gLoader = loader ? loader : DefaultLoader;
    gReleaser = releaser ? releaser : DefaultReleaser;
}
