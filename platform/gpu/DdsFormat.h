// The DDS file layout shared by the reader and the writer.
#pragma once

#include <cstdint>
#include <vector>

namespace gpu {

const uint32_t kDdsMagic = 0x20534444;  // "DDS "
const uint32_t kDdsHeaderSize = 124;
const uint32_t kDdsPixelFormatSize = 32;
const uint32_t kDdsFileHeaderBytes = 128;

const uint32_t kDdsdCaps = 0x1, kDdsdHeight = 0x2, kDdsdWidth = 0x4, kDdsdPitch = 0x8,
               kDdsdPixelFormat = 0x1000;
const uint32_t kDdsdLinearSize = 0x80000, kDdsdMipMapCount = 0x20000;
const uint32_t kDdpfAlphaPixels = 0x1, kDdpfAlpha = 0x2, kDdpfFourCC = 0x4, kDdpfRgb = 0x40;
const uint32_t kDdpfLuminance = 0x20000;
const uint32_t kDdsCapsTexture = 0x1000;

const uint32_t kFourCCDxt1 = 0x31545844;  // "DXT1"
const uint32_t kFourCCDxt3 = 0x33545844;
const uint32_t kFourCCDxt5 = 0x35545844;

enum class DdsEncoding { A8R8G8B8, X8R8G8B8, R5G6B5, A4R4G4B4, L8, Dxt1, Dxt3, Dxt5 };

// A decoded image: rows from the top, 0xAARRGGBB words.
struct DdsImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

}  // namespace gpu
