// Reads level 0 of a DDS image from memory: uncompressed formats by their bit masks
// (32, 24, 16 and 8 bits) and the DXT1, DXT3 and DXT5 block formats.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gpu/DdsFormat.h"

namespace gpu {

// Level 0 of a checked file: its size, pixel format and bytes (inside the file's data).
struct DdsLayout {
    int width, height;
    uint32_t flags, fourCC, bits;
    uint32_t masks[4];  // red, green, blue, alpha
    const uint8_t* level0;
};

// False for a damaged or unsupported file; sizes are checked against the data.
bool ReadDds(const uint8_t* data, size_t size, DdsImage& image);
// The same checks without decoding, so a caller can decode straight into its own memory.
bool ReadDdsLayout(const uint8_t* data, size_t size, DdsLayout& layout);
// Decodes level 0 into rows of rowPixels 0xAARRGGBB words (rowPixels >= the width).
void DecodeDds(const DdsLayout& layout, uint32_t* out, size_t rowPixels);

// One 4x4 block into 16 words (row by row).
void DecodeDxtColorBlock(const uint8_t* block, bool allowTransparent, uint32_t out[16]);
void DecodeDxt3AlphaBlock(const uint8_t* block, uint32_t out[16]);
void DecodeDxt5AlphaBlock(const uint8_t* block, uint32_t out[16]);

}  // namespace gpu
