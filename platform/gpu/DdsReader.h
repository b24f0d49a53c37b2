// Reads DDS images from memory, with their mip levels: uncompressed formats by their bit
// masks (32, 24, 16 and 8 bits) and the DXT1, DXT3 and DXT5 block formats.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gpu/DdsFormat.h"

namespace gpu {

// A full chain for the largest side the reader takes (16384).
const int kMaxDdsLevels = 15;

// A checked file: level 0's size, the pixel format and each level's bytes (inside the
// file's data). Only levels the data holds whole are counted.
struct DdsLayout {
    int width, height;
    uint32_t flags, fourCC, bits;
    uint32_t masks[4];  // red, green, blue, alpha
    const uint8_t* level0;
    int levels;
    const uint8_t* levelData[kMaxDdsLevels];
    size_t levelOffset[kMaxDdsLevels];  // of each level's bytes from the file's start
};

// False for a damaged or unsupported file; sizes are checked against the data.
bool ReadDds(const uint8_t* data, size_t size, DdsImage& image);
// The same checks without decoding, so a caller can decode straight into its own memory.
bool ReadDdsLayout(const uint8_t* data, size_t size, DdsLayout& layout);
// The same checks from the file's header alone (its first kDdsFileHeaderBytes, within
// headBytes) and the file's size, for a caller that reads the rest later: the level
// pointers are null, the offsets set.
bool CheckDdsHead(const uint8_t* head, size_t headBytes, size_t fileSize, DdsLayout& layout);
// Decodes level 0 into rows of rowPixels 0xAARRGGBB words (rowPixels >= the width).
void DecodeDds(const DdsLayout& layout, uint32_t* out, size_t rowPixels);
// The same for one level below layout.levels (rowPixels >= that level's width).
void DecodeDdsLevel(const DdsLayout& layout, int level, uint32_t* out, size_t rowPixels);
// A level's side: halved per level, at least 1.
int DdsLevelSide(int side, int level);

// One 4x4 block into 16 words (row by row).
void DecodeDxtColorBlock(const uint8_t* block, bool allowTransparent, uint32_t out[16]);
void DecodeDxt3AlphaBlock(const uint8_t* block, uint32_t out[16]);
void DecodeDxt5AlphaBlock(const uint8_t* block, uint32_t out[16]);

}  // namespace gpu
