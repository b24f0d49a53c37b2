// Textures from DDS files in memory, as the game loads every texture: sizes rounded up to
// powers of two with the image at the top left (transparent black around it), every mip
// level the file holds whole, and texels equal to a colour key made transparent black.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace gpu {

class Texture;

// colorKey 0 keys nothing. Null for a damaged or unsupported file.
Texture* CreateTextureFromDds(const uint8_t* data, size_t size, uint32_t colorKey);
// A whole file's bytes, read when a deferred texture is decoded; null when they cannot be.
typedef std::function<std::shared_ptr<const uint8_t>()> FileRead;
// The same texture, checked now from the file's header (head, headBytes of it) and its size,
// and decoded later (Texture::DeferFill) from the bytes read gives then.
Texture* CreateDeferredTextureFromDds(const uint8_t* head, size_t headBytes, size_t fileSize,
                                      uint32_t colorKey, FileRead read);

int NextPowerOfTwo(int n);

}  // namespace gpu
