// Textures from DDS files in memory, as the game loads every texture: sizes rounded up to
// powers of two with the image at the top left (transparent black around it), every mip
// level the file holds whole, and texels equal to a colour key made transparent black.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace gpu {

class Texture;

// colorKey 0 keys nothing. Null for a damaged or unsupported file.
Texture* CreateTextureFromDds(const uint8_t* data, size_t size, uint32_t colorKey);
// The same texture, checked now and decoded later (Texture::DeferFill), from bytes it keeps
// until then.
Texture* CreateDeferredTextureFromDds(std::shared_ptr<const uint8_t> data, size_t size, uint32_t colorKey);

int NextPowerOfTwo(int n);

}  // namespace gpu
