// DDS reader.
#include "platform/gpu/DdsReader.h"

#include <cstring>

#include "platform/os/ByteReader.h"

namespace gpu {

namespace {

// Reads DDS images from memory into 0xAARRGGBB words. CheckDdsHead validates the header and works
// out where each mip level lies, ReadDdsLayout turns those offsets into pointers, and
// DecodeDdsLevel decodes one level, either from DXT blocks or from pixels described by bit masks.
// ReadDds runs these steps for level 0 alone. The decoders do no bounds checks on their input, so
// they depend on the sizes checked with the header.
const int kMaxDdsSide = 16384;

uint32_t Read32(const uint8_t* p) {
    return os::ByteReader::Le32(p);
}

uint16_t Read16(const uint8_t* p) {
    return os::ByteReader::Le16(p);
}

// Repeats the top bits in the low ones so that the full range is reached: for red, 0 stays 0, 16
// becomes 132 and 31 becomes 255.
uint32_t Expand565(uint16_t c) {
    uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    r = (r << 3) | (r >> 2);
    g = (g << 2) | (g >> 4);
    b = (b << 3) | (b >> 2);
    return 0xff000000u | r << 16 | g << 8 | b;
}

// Blends the three colour channels with weights wa and wb, which must add up to d to stay within 8
// bits, and makes the result opaque. 255 and 0 mixed 2:1 give 170.
uint32_t Mix(uint32_t a, uint32_t b, int wa, int wb, int d) {
    uint32_t r = 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t ca = (a >> shift) & 0xff, cb = (b >> shift) & 0xff;
        r |= ((ca * wa + cb * wb) / d) << shift;
    }
    return r;
}

// Value of one channel under a bit mask, scaled to 0..255.
uint32_t Channel(uint32_t value, uint32_t mask) {
    // Without this the search for the lowest set bit below would not end.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    uint32_t max = mask >> shift;
    uint32_t v = (value & mask) >> shift;
    // Adding half of max rounds to the nearest value: 8 under a 4-bit mask gives (2040 + 7) / 15 =
    // 136.
    return (v * 255 + max / 2) / max;
}

struct PixelFormat {
    uint32_t flags, fourCC, bits, rMask, gMask, bMask, aMask;
};

// Bytes of level 0 in pixel format pf, or 0 for a format this reader does not decode.
size_t Level0Bytes(const PixelFormat& pf, int width, int height) {
    if (pf.flags & kDdpfFourCC) {
        if (pf.fourCC != kFourCCDxt1 && pf.fourCC != kFourCCDxt3 && pf.fourCC != kFourCCDxt5)
            return 0;
        size_t blockBytes = pf.fourCC == kFourCCDxt1 ? 8 : 16;
        // Blocks cover 4x4 texels and partial ones are stored whole, so a 5x5 level takes 2 x 2
        // blocks.
        return static_cast<size_t>((width + 3) / 4) * ((height + 3) / 4) * blockBytes;
    }
    if (pf.bits != 8 && pf.bits != 16 && pf.bits != 24 && pf.bits != 32)
        return 0;
    // Rows are taken as packed with no padding, the same pitch DecodeMasked steps by.
    return static_cast<size_t>(pf.bits / 8) * width * height;
}

// Decodes into rows of rowPixels words; texels past the image's edge are not written.
void DecodeBlocks(const uint8_t* p, const PixelFormat& pf, int width, int height, uint32_t* out,
                  size_t rowPixels) {
    size_t blockBytes = pf.fourCC == kFourCCDxt1 ? 8 : 16;
    int bw = (width + 3) / 4, bh = (height + 3) / 4;
    for (int by = 0; by < bh; ++by) {
        // The last row and column of blocks may reach past the image. At width 6 the second block
        // copies just 2 of its 4 columns, which keeps the write inside the caller's row.
        int rows = height - by * 4 < 4 ? height - by * 4 : 4;
        for (int bx = 0; bx < bw; ++bx) {
            const uint8_t* block = p + (static_cast<size_t>(by) * bw + bx) * blockBytes;
            uint32_t texels[16];
            if (pf.fourCC == kFourCCDxt1) {
                // Transparent texels are a DXT1 feature. In DXT3 and DXT5 the first 8 bytes hold
                // alpha and the colour block follows, decoded with four opaque colours.
                DecodeDxtColorBlock(block, true, texels);
            } else {
                uint32_t alpha[16];
                DecodeDxtColorBlock(block + 8, false, texels);
                if (pf.fourCC == kFourCCDxt3) {
                    DecodeDxt3AlphaBlock(block, alpha);
                } else {
                    DecodeDxt5AlphaBlock(block, alpha);
                }
                for (int i = 0; i < 16; ++i) texels[i] = (texels[i] & 0x00ffffffu) | alpha[i] << 24;
            }
            int x0 = bx * 4;
            int cols = width - x0 < 4 ? width - x0 : 4;
            for (int r = 0; r < rows; ++r) {
                uint32_t* row = out + (static_cast<size_t>(by) * 4 + r) * rowPixels + x0;
                memcpy(row, texels + r * 4, static_cast<size_t>(cols) * 4);
            }
        }
    }
}

void DecodeMasked(const uint8_t* p, const PixelFormat& pf, int width, int height, uint32_t* out,
                  size_t rowPixels) {
    size_t bytes = pf.bits / 8;
    size_t pitch = bytes * width;
    bool luminance = (pf.flags & kDdpfLuminance) != 0;
    bool alphaOnly = (pf.flags & (kDdpfRgb | kDdpfLuminance)) == 0 && (pf.flags & kDdpfAlpha);
    // Both the flag and a mask are needed; otherwise the pixel is opaque, whatever its unused bits
    // hold.
    bool hasAlpha = (pf.flags & (kDdpfAlphaPixels | kDdpfAlpha)) && pf.aMask;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* q = p + y * pitch + x * bytes;
            uint32_t v = 0;
            // Puts the pixel together from the low byte up, which also handles 24-bit pixels and
            // needs no alignment.
            for (size_t k = 0; k < bytes; ++k) v |= uint32_t(q[k]) << (8 * k);
            uint32_t a = hasAlpha ? Channel(v, pf.aMask) : 255;
            uint32_t r, g, b;
            if (alphaOnly) {
                r = g = b = 0;
            } else if (luminance) {
                // Luminance has one channel, described by the red mask, and it is copied to all
                // three colours.
                r = g = b = Channel(v, pf.rMask);
            } else {
                r = Channel(v, pf.rMask);
                g = Channel(v, pf.gMask);
                b = Channel(v, pf.bMask);
            }
            out[static_cast<size_t>(y) * rowPixels + x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
}

}  // namespace

// Decodes 16 texels in row order from two 565 end colours and a 2-bit index each, lowest bits
// first.
void DecodeDxtColorBlock(const uint8_t* block, bool allowTransparent, uint32_t out[16]) {
    uint16_t c0 = Read16(block), c1 = Read16(block + 2);
    uint32_t colors[4];
    colors[0] = Expand565(c0);
    colors[1] = Expand565(c1);
    // The order of the raw 565 values selects the mode: c0 above c1 gives two blends at thirds,
    // otherwise there is one halfway blend and index 3 is transparent. Without allowTransparent
    // the order is ignored.
    if (c0 > c1 || !allowTransparent) {
        colors[2] = Mix(colors[0], colors[1], 2, 1, 3);
        colors[3] = Mix(colors[0], colors[1], 1, 2, 3);
    } else {
        colors[2] = Mix(colors[0], colors[1], 1, 1, 2);
        colors[3] = 0;  // transparent black
    }
    uint32_t indices = Read32(block + 4);
    for (int i = 0; i < 16; ++i) out[i] = colors[(indices >> (2 * i)) & 3];
}

void DecodeDxt3AlphaBlock(const uint8_t* block, uint32_t out[16]) {
    for (int i = 0; i < 16; ++i) {
        // The low nibble of each byte comes first. Multiplying by 17 spreads 0..15 over 0..255
        // exactly.
        uint32_t nibble = (block[i / 2] >> (4 * (i % 2))) & 15;
        out[i] = nibble * 17;
    }
}

void DecodeDxt5AlphaBlock(const uint8_t* block, uint32_t out[16]) {
    uint32_t a0 = block[0], a1 = block[1];
    uint32_t table[8] = {a0, a1};
    // With a0 above a1 there are six steps between them: 210 and 0 give 180, 150, 120, 90, 60 and
    // 30. Otherwise there are four steps, and the last two entries are fixed at 0 and 255.
    if (a0 > a1) {
        for (int k = 1; k < 7; ++k) table[k + 1] = ((7 - k) * a0 + k * a1) / 7;
    } else {
        for (int k = 1; k < 5; ++k) table[k + 1] = ((5 - k) * a0 + k * a1) / 5;
        table[6] = 0;
        table[7] = 255;
    }
    // The 3-bit indices cross byte borders, so all 48 bits are gathered into one word first.
    uint64_t bits = 0;
    for (int k = 0; k < 6; ++k) bits |= uint64_t(block[2 + k]) << (8 * k);
    for (int i = 0; i < 16; ++i) out[i] = table[(bits >> (3 * i)) & 7];
}

// Needs just the first 128 bytes in head, with fileSize giving the length of the whole file, so a
// file can be checked before its pixels are loaded. It fills offsets and leaves the data pointers
// null; layout is written to after the checks on the header and level 0 have passed.
bool CheckDdsHead(const uint8_t* head, size_t headBytes, size_t fileSize, DdsLayout& layout) {
    if (headBytes < kDdsFileHeaderBytes || fileSize < kDdsFileHeaderBytes)
        return false;
    os::ByteReader in(head, kDdsFileHeaderBytes);
    if (in.U32() != kDdsMagic || in.U32() != kDdsHeaderSize)
        return false;
    uint32_t headerFlags = in.U32();
    int height = static_cast<int>(in.U32());
    int width = static_cast<int>(in.U32());
    in.Skip(4 * 2);  // pitch, depth
    uint32_t mipCount = in.U32();
    in.Skip(4 * 11);  // reserved words
    if (in.U32() != kDdsPixelFormatSize)
        return false;
    PixelFormat pf;
    pf.flags = in.U32();
    pf.fourCC = in.U32();
    pf.bits = in.U32();
    pf.rMask = in.U32();
    pf.gMask = in.U32();
    pf.bMask = in.U32();
    pf.aMask = in.U32();
    // Sizes too large for an int turn negative in the casts above and are refused here too. The
    // upper limit also bounds the later size products.
    if (width <= 0 || height <= 0 || width > kMaxDdsSide || height > kMaxDdsSide)
        return false;
    // Level 0's bytes must all be present before anything is allocated.
    size_t left = fileSize - kDdsFileHeaderBytes;
    size_t bytes = Level0Bytes(pf, width, height);
    if (bytes == 0 || bytes > left)
        return false;
    layout.levelOffset[0] = kDdsFileHeaderBytes;
    layout.levels = 1;
    size_t next = kDdsFileHeaderBytes + bytes;
    left -= bytes;
    // Further levels up to the file's count, never past a full chain; a cut file keeps the
    // levels it holds whole.
    int wanted = (headerFlags & kDdsdMipMapCount) && mipCount > 1
                     ? static_cast<int>(mipCount > 64 ? 64 : mipCount)
                     : 1;
    // An 8x2 image has at most the levels 8x2, 4x1, 2x1 and 1x1: a side that reaches 0 counts as
    // 1, and the chain ends when both are 0.
    while (layout.levels < wanted && layout.levels < kMaxDdsLevels) {
        int w = width >> layout.levels, h = height >> layout.levels;
        if (w == 0 && h == 0)
            break;
        bytes = Level0Bytes(pf, DdsLevelSide(width, layout.levels), DdsLevelSide(height, layout.levels));
        if (bytes > left)
            break;
        layout.levelOffset[layout.levels++] = next;
        next += bytes;
        left -= bytes;
    }
    layout.width = width;
    layout.height = height;
    layout.flags = pf.flags;
    layout.fourCC = pf.fourCC;
    layout.bits = pf.bits;
    layout.masks[0] = pf.rMask;
    layout.masks[1] = pf.gMask;
    layout.masks[2] = pf.bMask;
    layout.masks[3] = pf.aMask;
    for (const uint8_t*& level : layout.levelData) level = nullptr;
    layout.level0 = nullptr;
    return true;
}

// The level pointers point into data, which must stay alive and in place as long as layout is used
// for decoding.
bool ReadDdsLayout(const uint8_t* data, size_t size, DdsLayout& layout) {
    if (!CheckDdsHead(data, size, size, layout))
        return false;
    for (int level = 0; level < layout.levels; ++level)
        layout.levelData[level] = data + layout.levelOffset[level];
    layout.level0 = layout.levelData[0];
    return true;
}

int DdsLevelSide(int side, int level) {
    int s = side >> level;
    return s > 0 ? s : 1;
}

// Needs a layout from ReadDdsLayout, as CheckDdsHead alone leaves the pointers null. out must have
// room for the level's rows at rowPixels words each, and rowPixels may exceed the level's width,
// which leaves the rest of each row untouched. A level out of range writes nothing.
void DecodeDdsLevel(const DdsLayout& layout, int level, uint32_t* out, size_t rowPixels) {
    if (level < 0 || level >= layout.levels)
        return;
    PixelFormat pf{layout.flags,    layout.fourCC,   layout.bits,    layout.masks[0],
                   layout.masks[1], layout.masks[2], layout.masks[3]};
    int w = DdsLevelSide(layout.width, level), h = DdsLevelSide(layout.height, level);
    if (pf.flags & kDdpfFourCC) {
        DecodeBlocks(layout.levelData[level], pf, w, h, out, rowPixels);
    } else {
        DecodeMasked(layout.levelData[level], pf, w, h, out, rowPixels);
    }
}

void DecodeDds(const DdsLayout& layout, uint32_t* out, size_t rowPixels) {
    DecodeDdsLevel(layout, 0, out, rowPixels);
}

// On failure image keeps its old contents. On success its rows are packed, with width words each.
bool ReadDds(const uint8_t* data, size_t size, DdsImage& image) {
    DdsLayout layout;
    if (!ReadDdsLayout(data, size, layout))
        return false;
    image.width = layout.width;
    image.height = layout.height;
    image.pixels.assign(static_cast<size_t>(layout.width) * layout.height, 0);
    DecodeDds(layout, image.pixels.data(), static_cast<size_t>(layout.width));
    return true;
}

}  // namespace gpu
