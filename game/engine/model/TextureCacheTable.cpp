// Shared texture table.
#include "engine/model/TextureCacheTable.h"

#include <cstring>

#include "engine/PackFile.h"
#include "platform/gpu/Texture.h"
#include "platform/gpu/TextureLoader.h"

namespace {

// The file read whole from the packs becomes a texture with no colour key and a full mip chain:
// the levels the file does not hold are made from its last one.
gpu::Texture* DefaultLoader(const uint8_t* data, size_t size) {
    gpu::Texture* texture = gpu::CreateTextureFromDds(data, size, 0);
    if (texture)
        texture->UseFullMipChain();
    return texture;
}
void DefaultReleaser(gpu::Texture* texture) {
    delete texture;
}

}  // namespace

TextureCacheTable::TextureCacheTable() : entries_{}, loader_(DefaultLoader), releaser_(DefaultReleaser) {}

TextureCacheTable::~TextureCacheTable() {}

gpu::Texture* TextureCacheTable::LoadFromPacks(const char* key) {
    PackFile* file = OpenPackFile(key);
    if (!file) {
        return nullptr;
    }
    gpu::Texture* texture = loader_(file->data, file->size);
    ClosePackFile(file);
    return texture;
}

int TextureCacheTable::Bind(const char* key, gpu::Texture** texture) {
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
            // binds of the same key share the empty entry.
            e.texture = LoadFromPacks(key);
            e.references = 1;
            *texture = e.texture;
            return i;
        }
    }
    return -1;
}

void TextureCacheTable::Release(int index) {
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
            releaser_(e.texture);
        }
        e.texture = nullptr;
        e.path[0] = 0;
    }
}

TextureCacheEntry TextureCacheTable::Entry(int index) {
    TextureCacheEntry copy{};
    if (index >= 0 && index < kTextureCacheEntries) {
        std::lock_guard<std::mutex> hold(lock_);
        copy = entries_[index];
    }
    return copy;
}

void TextureCacheTable::SetTextureFunctions(TextureFileLoader loader, TextureReleaser releaser) {
    std::lock_guard<std::mutex> hold(lock_);
    loader_ = loader ? loader : DefaultLoader;
    releaser_ = releaser ? releaser : DefaultReleaser;
}
