// DDS writer; DXT blocks through stb_dxt.
#include "platform/gpu/DdsWriter.h"

#include <cstring>

#include "platform/os/ByteWriter.h"

#define STB_DXT_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_dxt.h>
#pragma GCC diagnostic pop

namespace gpu {

namespace {

// Turns an image of 0xAARRGGBB words into a DDS file in memory: a header, then the pixels of a
// single level. WriteDds checks the image, takes the encoding's flags, FourCC, bit count and masks
// from InfoOf and writes them into the header. The same record then picks the path for the pixels,
// which are appended to the same vector: WriteBlocks compresses 4x4 blocks, WriteMasked packs each
// pixel through the channel masks.
struct EncodingInfo {
    uint32_t flags, fourCC, bits, r, g, b, a;
};

// Luminance carries its one mask in the red field. The block formats are told by their FourCC
// alone, so their bit count and masks stay zero.
EncodingInfo InfoOf(DdsEncoding e) {
    switch (e) {
        case DdsEncoding::A8R8G8B8:
            return {kDdpfRgb | kDdpfAlphaPixels, 0, 32, 0xff0000, 0xff00, 0xff, 0xff000000};
        case DdsEncoding::X8R8G8B8:
            return {kDdpfRgb, 0, 32, 0xff0000, 0xff00, 0xff, 0};
        case DdsEncoding::R5G6B5:
            return {kDdpfRgb, 0, 16, 0xf800, 0x07e0, 0x001f, 0};
        case DdsEncoding::A4R4G4B4:
            return {kDdpfRgb | kDdpfAlphaPixels, 0, 16, 0x0f00, 0x00f0, 0x000f, 0xf000};
        case DdsEncoding::L8:
            return {kDdpfLuminance, 0, 8, 0xff, 0, 0, 0};
        case DdsEncoding::Dxt1:
            return {kDdpfFourCC, kFourCCDxt1, 0, 0, 0, 0, 0};
        case DdsEncoding::Dxt3:
            return {kDdpfFourCC, kFourCCDxt3, 0, 0, 0, 0, 0};
        case DdsEncoding::Dxt5:
            return {kDdpfFourCC, kFourCCDxt5, 0, 0, 0, 0, 0};
    }
    return {};
}

// Rescales an 8-bit channel to the mask's width, rounding to nearest. For mask 0x07e0 the shift is
// 5 and max is 63, so 128 gives (8064 + 127) / 255 = 32, placed as 0x0400.
uint32_t Scale(uint32_t v8, uint32_t mask) {
    // A channel the encoding lacks has no set bit for the loop below to stop at.
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    uint32_t max = mask >> shift;
    return ((v8 * max + 127) / 255) << shift;
}

void WriteMasked(const DdsImage& image, const EncodingInfo& info, std::vector<uint8_t>& out) {
    os::ByteWriter w(out);
    for (uint32_t argb : image.pixels) {
        uint32_t a = argb >> 24, r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
        uint32_t v;
        if (info.flags & kDdpfLuminance) {
            // The weights add up to 256, so white stays 255: (65280 + 128) >> 8.
            v = (r * 77 + g * 150 + b * 29 + 128) >> 8;
        } else {
            v = Scale(r, info.r) | Scale(g, info.g) | Scale(b, info.b) | Scale(a, info.a);
        }
        w.UInt(v, info.bits / 8);
    }
}

void WriteBlocks(const DdsImage& image, DdsEncoding e, std::vector<uint8_t>& out) {
    for (int by = 0; by < (image.height + 3) / 4; ++by) {
        for (int bx = 0; bx < (image.width + 3) / 4; ++bx) {
            uint8_t rgba[64];
            for (int i = 0; i < 16; ++i) {
                // Edge blocks repeat the last row and column.
                int x = bx * 4 + i % 4, y = by * 4 + i / 4;
                if (x >= image.width)
                    x = image.width - 1;
                if (y >= image.height)
                    y = image.height - 1;
                uint32_t c = image.pixels[static_cast<size_t>(y) * image.width + x];
                // stb_dxt takes its 16 pixels as R, G, B, A bytes.
                rgba[i * 4 + 0] = static_cast<uint8_t>(c >> 16);
                rgba[i * 4 + 1] = static_cast<uint8_t>(c >> 8);
                rgba[i * 4 + 2] = static_cast<uint8_t>(c);
                rgba[i * 4 + 3] = static_cast<uint8_t>(c >> 24);
            }
            uint8_t block[16];
            if (e == DdsEncoding::Dxt1) {
                // Without alpha only the 8-byte colour block is written; the image's alpha is
                // dropped.
                stb_compress_dxt_block(block, rgba, 0, STB_DXT_HIGHQUAL);
                out.insert(out.end(), block, block + 8);
                continue;
            }
            stb_compress_dxt_block(block, rgba, 1, STB_DXT_HIGHQUAL);
            if (e == DdsEncoding::Dxt3) {
                // DXT3 shares the colour half with DXT5, so only the first 8 bytes are replaced: 4
                // bits of alpha per pixel, the left pixel of each pair in the low half.
                for (int i = 0; i < 8; ++i) {
                    // Rounds to the nearest of 16 steps of 17: 128 gives 136 / 17 = 8, and 255
                    // gives 15.
                    uint32_t lo = (rgba[(2 * i) * 4 + 3] + 8) / 17, hi = (rgba[(2 * i + 1) * 4 + 3] + 8) / 17;
                    block[i] = static_cast<uint8_t>(lo | hi << 4);
                }
            }
            out.insert(out.end(), block, block + 16);
        }
    }
}

}  // namespace

// Fails on an empty image or a pixel count other than width * height, leaving out as it was;
// otherwise its old content is replaced.
bool WriteDds(const DdsImage& image, DdsEncoding encoding, std::vector<uint8_t>& out) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height) {
        return false;
    }
    EncodingInfo info = InfoOf(encoding);
    bool blocks = (info.flags & kDdpfFourCC) != 0;
    out.clear();
    os::ByteWriter w(out);
    w.U32(kDdsMagic);
    w.U32(kDdsHeaderSize);
    w.U32(kDdsdCaps | kDdsdHeight | kDdsdWidth | kDdsdPixelFormat | (blocks ? kDdsdLinearSize : kDdsdPitch));
    w.U32(image.height);
    w.U32(image.width);
    uint32_t blockBytes = encoding == DdsEncoding::Dxt1 ? 8 : 16;
    // Blocks give the whole level's size, a 5x5 DXT1 image 2 * 2 * 8 = 32 bytes; the others give
    // the bytes of one row.
    w.U32(blocks ? ((image.width + 3) / 4) * ((image.height + 3) / 4) * blockBytes
                 : image.width * info.bits / 8);
    w.U32(0);  // depth
    w.U32(1);  // levels
    w.Zeros(11 * 4);
    w.U32(kDdsPixelFormatSize);
    w.U32(info.flags);
    w.U32(info.fourCC);
    w.U32(info.bits);
    w.U32(info.r);
    w.U32(info.g);
    w.U32(info.b);
    w.U32(info.a);
    w.U32(kDdsCapsTexture);
    w.Zeros(4 * 4);
    if (blocks) {
        WriteBlocks(image, encoding, out);
    } else {
        WriteMasked(image, info, out);
    }
    return true;
}

}  // namespace gpu
