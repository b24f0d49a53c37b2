// GPU layer against real OpenGL (llvmpipe under Xvfb): the Direct3D 9 conventions the game
// relies on, the sprite's pixel-exact placement, DDS formats and the R32F read.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "GpuTestContext.h"
#include "platform/gpu/DdsReader.h"
#include "platform/gpu/DdsWriter.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/GpuBuffer.h"
#include "platform/gpu/Sprite.h"
#include "platform/gpu/Surface.h"
#include "platform/gpu/Texture.h"
#include "platform/gpu/TextureLoader.h"
#include "platform/gpu/VertexDeclaration.h"

namespace {

using gpu::Surface;
using gpu::Texture;
using gpu::TransformedVertex;

// A texture that can be drawn into, with the surface that gives access to it. The member order
// matters: the surface is made from the texture, so the texture must be initialised first, and it
// is destroyed last.
struct Target {
    Target(int w, int h, gpu::TextureFormat format = gpu::TextureFormat::A8R8G8B8)
        : texture(new Texture(w, h, format, true)), surface(Surface::OfTexture(texture.get())) {}
    std::unique_ptr<Texture> texture;
    std::unique_ptr<Surface> surface;
};

// Returns the pixels row by row from the top as ARGB values. The size is dropped, so callers index
// with the width they created the target with, as y * width + x.
std::vector<uint32_t> Read(gpu::Device* device, Surface* s) {
    std::vector<uint32_t> pixels;
    int w, h;
    EXPECT_TRUE(device->ReadPixels(s, pixels, w, h));
    return pixels;
}

// Gives a test or a loop turn a known start: default states and samplers, depth test off, no
// texture in stage 0 and no depth surface. Render targets, the viewport and the vertex and index
// bindings are not touched, so a test that sets those has to deal with them itself.
void PlainStates(gpu::Device* device) {
    gpu::RenderStates& s = device->States();
    s = gpu::RenderStates();
    s.zEnable = false;
    for (int i = 0; i < gpu::kTextureStages; ++i) device->Sampler(i) = gpu::SamplerStates();
    device->SetTexture(0, nullptr);
    device->SetDepthSurface(nullptr);
}

// A rectangle in the game's pixel convention (centres on integers): covers [x, x + w).
// Target 0 bound and cleared to one colour.
void BindCleared(gpu::Device* device, Target& target, uint32_t color) {
    // Binding comes first because it resets the viewport to the whole target, and a clear fills no
    // more than the viewport. In the other order, a small viewport left by earlier code could
    // limit the clear.
    device->SetRenderTarget(0, target.surface.get());
    device->Clear(gpu::kClearTarget, color, 1, 0);
}

// The half-pixel shift puts the edges midway between pixel centres, so no centre lies on an edge.
// With x = 0 and w = 2 the edges are at -0.5 and 1.5, which takes in the centres 0 and 1.
void Quad(gpu::Device* device, float x, float y, float w, float h, uint32_t color, bool clockwise = true) {
    TransformedVertex v[4] = {{x - 0.5f, y - 0.5f, 0, 1, color, 0, 0},
                              {x + w - 0.5f, y - 0.5f, 0, 1, color, 1, 0},
                              {x + w - 0.5f, y + h - 0.5f, 0, 1, color, 1, 1},
                              {x - 0.5f, y + h - 0.5f, 0, 1, color, 0, 1}};
    // Swapping the second and fourth corners walks the same rectangle the other way round. The
    // pixels covered stay the same and the winding alone changes, which is what culling looks at.
    if (!clockwise)
        std::swap(v[1], v[3]);
    device->DrawTransformed(gpu::PrimitiveType::TriangleFan, v, 4);
}

TEST(DeviceTest, TopLeftOriginCullingViewportAndClear) {
    REQUIRE_GPU(device);
    PlainStates(device);
    Target t(16, 8);
    BindCleared(device, t, 0xff000000);
    // Binding target 0 made the viewport the whole target.
    EXPECT_EQ(16, device->GetViewport().width);
    EXPECT_EQ(8, device->GetViewport().height);
    // Culling counter-clockwise faces leaves the clockwise ones. The two quads differ in winding
    // as well as place, so p[0] shows one drawn and p[4] shows the other missing.
    device->States().cull = gpu::CullMode::CCW;
    Quad(device, 0, 0, 2, 1, 0xffff0000);         // clockwise on screen: drawn
    Quad(device, 4, 0, 2, 1, 0xff00ff00, false);  // counter-clockwise: culled
    // A clear covers the viewport only.
    device->SetViewport({8, 4, 4, 2, 0, 1});
    device->Clear(gpu::kClearTarget, 0xff0000ff, 1, 0);
    std::vector<uint32_t> p = Read(device, t.surface.get());
    EXPECT_EQ(0xffff0000u, p[0]);
    EXPECT_EQ(0xffff0000u, p[1]);
    EXPECT_EQ(0xff000000u, p[2]);
    // Index 16 is the first pixel of the second row, just below the quad, which is one row high.
    // If the origin were at the bottom left, the red pixels would not be in row 0.
    EXPECT_EQ(0xff000000u, p[16]);
    EXPECT_EQ(0xff000000u, p[4]);
    // The viewport spans columns 8 to 11 and rows 4 to 5. The first two checks are its opposite
    // corners, the next two the pixels just below and just to the right of it.
    EXPECT_EQ(0xff0000ffu, p[4 * 16 + 8]);
    EXPECT_EQ(0xff0000ffu, p[5 * 16 + 11]);
    EXPECT_EQ(0xff000000u, p[6 * 16 + 8]);
    EXPECT_EQ(0xff000000u, p[4 * 16 + 12]);
}

// A pre-transformed rectangle from (x, y) to (x + w, y + h) has its edges through pixel
// centres: the top and left ones are in, the bottom and right ones out, on every row.
TEST(DeviceTest, FillThroughPixelCentresCoversItsOwnRowsAndColumns) {
    REQUIRE_GPU(device);
    PlainStates(device);
    Target t(8, 8);
    BindCleared(device, t, 0xff000000);
    // The second rectangle ends at 8 on both axes, so it also tests the last row and column of the
    // target. The third is one row high: a rule that dropped or added a row would show at once.
    struct Fill {
        float x, y, w, h;
    } fills[] = {{0, 0, 3, 2}, {4, 3, 4, 5}, {1, 5, 2, 1}};
    for (const Fill& f : fills) {
        // Unlike in Quad, the corners are not shifted by half a pixel. The edges run exactly
        // through centres, so the result rests on the tie rule for edges alone.
        TransformedVertex v[4] = {{f.x, f.y, 0, 1, 0xffffffffu, 0, 0},
                                  {f.x + f.w, f.y, 0, 1, 0xffffffffu, 0, 0},
                                  {f.x + f.w, f.y + f.h, 0, 1, 0xffffffffu, 0, 0},
                                  {f.x, f.y + f.h, 0, 1, 0xffffffffu, 0, 0}};
        device->DrawTransformed(gpu::PrimitiveType::TriangleFan, v, 4);
    }
    std::vector<uint32_t> p = Read(device, t.surface.get());
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            bool in = false;
            // The half-open test states the rule: the fill at x 0 with width 3 takes columns 0, 1
            // and 2, and column 3 stays black.
            for (const Fill& f : fills) in = in || (x >= f.x && x < f.x + f.w && y >= f.y && y < f.y + f.h);
            EXPECT_EQ(p[y * 8 + x], in ? 0xffffffffu : 0xff000000u) << x << "," << y;
        }
    }
}

TEST(DeviceTest, SpriteLandsPixelExactWithLinearFilter) {
    REQUIRE_GPU(device);
    PlainStates(device);
    // Linear filtering is the strict case. If the sampling points were off the texel centres by a
    // fraction, neighbouring texels would blend and the exact comparison below would fail.
    device->Sampler(0).minFilter = gpu::TextureFilter::Linear;
    device->Sampler(0).magFilter = gpu::TextureFilter::Linear;
    Texture tex(4, 4, gpu::TextureFormat::A8R8G8B8, false);
    uint32_t* texels = reinterpret_cast<uint32_t*>(tex.Pixels());
    // Each texel gets its own colour, so a shifted or mirrored image cannot pass. Texel 1, for
    // example, is 0xff1000ef: red 16, blue 239.
    for (int i = 0; i < 16; ++i) texels[i] = 0xff000000u | (i * 16) << 16 | (255 - i * 16);
    // The texels were written through a raw pointer, so the texture has to be told of the change
    // after the last write and before the draw.
    tex.Changed();
    Target t(32, 32);
    BindCleared(device, t, 0xff000000);
    gpu::Sprite sprite(device);
    sprite.Begin();
    sprite.SetTransform(gpu::Matrix::Identity());
    sprite.Draw(&tex, nullptr, {10, 7, 0}, 0xffffffff);
    sprite.End();
    std::vector<uint32_t> p = Read(device, t.surface.get());
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(texels[y * 4 + x], p[(7 + y) * 32 + 10 + x]) << x << "," << y;
    }
    // These four pixels lie one step outside the image: above, left, below and right of the 4 x 4
    // square at (10, 7).
    EXPECT_EQ(0xff000000u, p[6 * 32 + 10]);
    EXPECT_EQ(0xff000000u, p[7 * 32 + 9]);
    EXPECT_EQ(0xff000000u, p[11 * 32 + 10]);
    EXPECT_EQ(0xff000000u, p[7 * 32 + 14]);
}

TEST(DeviceTest, AlphaTestDiscardsAndEqualDepthPasses) {
    REQUIRE_GPU(device);
    PlainStates(device);
    Target t(8, 2);
    std::unique_ptr<Surface> depth(Surface::CreateDepth(8, 2));
    device->SetRenderTarget(0, t.surface.get());
    // The depth surface is bound after PlainStates, which removes it, and before the clear, which
    // resets colour and depth together.
    device->SetDepthSurface(depth.get());
    device->Clear(gpu::kClearTarget | gpu::kClearZBuffer, 0xff000000, 1, 0);
    device->States().alphaTest = true;
    device->States().alphaFunc = gpu::CompareFunc::Greater;
    // The test passes alpha greater than 0, so a quad with alpha 0 leaves the clear colour in
    // place even though its colour bytes are white.
    device->States().alphaRef = 0;
    Quad(device, 0, 0, 2, 2, 0x00ffffff);  // alpha 0: discarded
    device->States().zEnable = true;
    // Both quads have depth 0. The first passes against the cleared depth of 1, the second meets
    // its own value. A strict less-than comparison would leave the pixel green.
    Quad(device, 2, 0, 2, 2, 0xff00ff00);
    Quad(device, 2, 0, 2, 2, 0xffff0000);  // same depth: passes with less-or-equal
    std::vector<uint32_t> p = Read(device, t.surface.get());
    EXPECT_EQ(0xff000000u, p[0]);
    EXPECT_EQ(0xffff0000u, p[2]);
}

TEST(DeviceTest, R32FTargetClearsToOneAndSamplesAsRedOneOneOne) {
    REQUIRE_GPU(device);
    PlainStates(device);
    Target shadow(4, 4, gpu::TextureFormat::R32F);
    BindCleared(device, shadow, 0xffffffff);
    std::vector<float> values;
    ASSERT_TRUE(device->ReadFloats(shadow.surface.get(), values));
    EXPECT_FLOAT_EQ(1.0f, values[0]);
    // The narrowed viewport limits the second clear to columns 0 and 1. values[0] therefore gets
    // the new value, 64 / 255 or about 0.251, while values[3] keeps 1 from the first clear.
    device->SetViewport({0, 0, 2, 4, 0, 1});
    device->Clear(gpu::kClearTarget, 0x00400000, 1, 0);  // red 0x40 only
    ASSERT_TRUE(device->ReadFloats(shadow.surface.get(), values));
    EXPECT_NEAR(0x40 / 255.0f, values[0], 1e-6);
    EXPECT_FLOAT_EQ(1.0f, values[3]);
    // Sampled, the missing channels read 1.
    Target out(4, 4);
    // Binding the new target also widens the viewport again, from the half used above to the full
    // 4 x 4.
    device->SetRenderTarget(0, out.surface.get());
    device->Clear(gpu::kClearTarget, 0, 1, 0);
    gpu::Sprite sprite(device);
    sprite.Begin();
    sprite.Draw(shadow.texture.get(), nullptr, {0, 0, 0}, 0xffffffff);
    sprite.End();
    std::vector<uint32_t> p = Read(device, out.surface.get());
    // Red comes from the stored value, 0x40. Green, blue and alpha are not stored in this format
    // and read as 1, hence 0xff40ffff instead of a dark red.
    EXPECT_EQ(0xff40ffffu, p[0]);
    EXPECT_EQ(0xffffffffu, p[3]);
}

// One encoded file and the 16 ARGB texels it must decode to, row by row. The same list is compared
// with the decoder's output and with the pixels drawn on the GPU.
struct DdsCase {
    const char* name;
    std::vector<uint8_t> file;
    std::vector<uint32_t> expected;  // 4x4
};

// Builds a compressed 4 x 4 file around a given payload. The writer supplies a valid header, then
// the code and the data behind the header are replaced. The payload length is not checked, which
// lets Claiming build files with too little data.
std::vector<uint8_t> BlockFile(uint32_t fourCC, const std::vector<uint8_t>& block) {
    gpu::DdsImage image;
    image.width = image.height = 4;
    image.pixels.assign(16, 0);
    std::vector<uint8_t> file;
    gpu::WriteDds(image, gpu::DdsEncoding::Dxt5, file);
    // Same header layout, other four-character code and block.
    file[4 + 76 + 4] = static_cast<uint8_t>(fourCC);
    file[4 + 76 + 5] = static_cast<uint8_t>(fourCC >> 8);
    file[4 + 76 + 6] = static_cast<uint8_t>(fourCC >> 16);
    file[4 + 76 + 7] = static_cast<uint8_t>(fourCC >> 24);
    // Cutting back to the header drops the block the writer encoded, so the given bytes follow the
    // header directly.
    file.resize(gpu::kDdsFileHeaderBytes);
    file.insert(file.end(), block.begin(), block.end());
    return file;
}

std::vector<DdsCase> DdsCases() {
    std::vector<DdsCase> cases;
    const uint32_t red = 0xffff0000, blue = 0xff0000ff;
    // Colour block: c0 red (0xf800), c1 blue (0x001f); indices by row 0,1,2,3.
    std::vector<uint8_t> color4 = {0x00, 0xf8, 0x1f, 0x00, 0x00, 0x55, 0xaa, 0xff};
    // The two mixed colours lie a third of the way apart: red 255 * 2 / 3 = 170 (0xaa) with blue
    // 85 (0x55), and the reverse. The index bytes 0x00, 0x55, 0xaa and 0xff repeat one two-bit
    // index across a row.
    const uint32_t twoThirds = 0xffaa0055, oneThird = 0xff5500aa;
    cases.push_back({"DXT1 four colours", BlockFile(gpu::kFourCCDxt1, color4), {}});
    for (uint32_t c : {red, blue, twoThirds, oneThird})
        for (int i = 0; i < 4; ++i) cases.back().expected.push_back(c);
    // c0 <= c1: three colours and transparent black.
    std::vector<uint8_t> color3 = {0x1f, 0x00, 0x00, 0xf8, 0x00, 0x55, 0xaa, 0xff};
    cases.push_back({"DXT1 three colours", BlockFile(gpu::kFourCCDxt1, color3), {}});
    // With c0 not above c1, index 2 is the midpoint, where 255 / 2 is cut to 127 (0x7f), and index
    // 3 is transparent black.
    for (uint32_t c : {blue, red, 0xff7f007fu, 0u})
        for (int i = 0; i < 4; ++i) cases.back().expected.push_back(c);
    // DXT3: alpha nibbles 0..15 in texel order, colour all c0.
    std::vector<uint8_t> dxt3 = {0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe,
                                 0x00, 0xf8, 0x1f, 0x00, 0,    0,    0,    0};
    cases.push_back({"DXT3", BlockFile(gpu::kFourCCDxt3, dxt3), {}});
    // Four-bit alpha is widened by 17, so 0 stays 0, 8 becomes 136 and 15 becomes 255. The low
    // nibble of each byte is the earlier texel, which is why the data begins with 0x10.
    for (uint32_t i = 0; i < 16; ++i) cases.back().expected.push_back((i * 17) << 24 | 0xff0000);
    // DXT5: a0 255, a1 0 (eight-step ramp); indices 0, 1, 2, 7 then repeated.
    uint64_t bits = 0;
    const int idx[4] = {0, 1, 2, 7};
    // Sixteen indices of three bits make 48 bits, with texel 0 in the lowest. The loop below
    // stores them as six bytes, low byte first.
    for (int i = 0; i < 16; ++i) bits |= uint64_t(idx[i % 4]) << (3 * i);
    std::vector<uint8_t> dxt5 = {255, 0};
    for (int k = 0; k < 6; ++k) dxt5.push_back(static_cast<uint8_t>(bits >> (8 * k)));
    for (uint8_t b : {0x00, 0xf8, 0x1f, 0x00, 0, 0, 0, 0}) dxt5.push_back(b);
    cases.push_back({"DXT5", BlockFile(gpu::kFourCCDxt5, dxt5), {}});
    // With a0 above a1, index 2 weighs them 6 to 1 and index 7 weighs them 1 to 6. As a1 is 0 this
    // gives 1530 / 7 = 218 and 255 / 7 = 36, both rounded down.
    const uint32_t alphas[4] = {255, 0, (6 * 255) / 7, (1 * 255) / 7};
    for (int i = 0; i < 16; ++i) cases.back().expected.push_back(alphas[i % 4] << 24 | 0xff0000);
    // Uncompressed encodings through the writer.
    gpu::DdsImage image;
    image.width = image.height = 4;
    // Red rises while blue falls, so swapped channels show up. Texel 1 is 0x8011ffee. The half
    // alpha separates the two encodings below.
    for (uint32_t i = 0; i < 16; ++i)
        image.pixels.push_back(0x80000000u | (i * 17) << 16 | 0x00ff00 | (255 - i * 17));
    struct Plain {
        const char* name;
        gpu::DdsEncoding e;
    };
    for (Plain p :
         {Plain{"A8R8G8B8", gpu::DdsEncoding::A8R8G8B8}, Plain{"X8R8G8B8", gpu::DdsEncoding::X8R8G8B8}}) {
        DdsCase c{p.name, {}, image.pixels};
        gpu::WriteDds(image, p.e, c.file);
        // X8R8G8B8 carries no alpha, so its texels have to come back opaque whatever alpha the
        // source image had.
        if (p.e == gpu::DdsEncoding::X8R8G8B8)
            for (uint32_t& v : c.expected) v |= 0xff000000u;
        cases.push_back(c);
    }
    return cases;
}

TEST(DeviceTest, DdsFormatsDecodeAndUploadTexelExact) {
    REQUIRE_GPU(device);
    for (const DdsCase& c : DdsCases()) {
        SCOPED_TRACE(c.name);
        gpu::DdsImage image;
        ASSERT_TRUE(gpu::ReadDds(c.file.data(), c.file.size(), image));
        EXPECT_EQ(c.expected, image.pixels);
        // The expected texels include red with alpha 0, as in the first DXT3 texel. They must keep
        // their colour bytes, so the loader may not blank them when the key is 0.
        std::unique_ptr<Texture> tex(gpu::CreateTextureFromDds(c.file.data(), c.file.size(), 0));
        ASSERT_TRUE(tex);
        PlainStates(device);
        // Blending would mix the translucent texels with the cleared target. Without it, the
        // target receives the texels as they are and can be compared exactly.
        device->States().alphaBlend = false;
        Target t(4, 4);
        device->SetRenderTarget(0, t.surface.get());
        device->Clear(gpu::kClearTarget, 0, 1, 0);
        gpu::Sprite sprite(device);
        sprite.Begin();
        sprite.Draw(tex.get(), nullptr, {0, 0, 0}, 0xffffffff);
        sprite.End();
        EXPECT_EQ(c.expected, Read(device, t.surface.get()));
    }
}

// Writes a 32-bit value low byte first, the byte order of DDS headers. The assertion returns from
// this helper alone: an offset out of range is recorded as a failure, but the calling code runs
// on.
void PutLe32(std::vector<uint8_t>& file, size_t at, uint32_t v) {
    ASSERT_LE(at + 4, file.size());
    for (int k = 0; k < 4; ++k) file[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// A header claiming width x height, followed by `present` bytes of data.
std::vector<uint8_t> Claiming(uint32_t fourCC, uint32_t width, uint32_t height, size_t present) {
    std::vector<uint8_t> file = BlockFile(fourCC, std::vector<uint8_t>(present, 0));
    // The height field comes before the width field in the header. Both are overwritten after the
    // file is built, so the claimed size and the data present are independent of each other.
    PutLe32(file, 4 + 8, height);
    PutLe32(file, 4 + 12, width);
    return file;
}

TEST(DeviceTest, DdsSizesAreCheckedAgainstTheBytesPresentBeforeAllocating) {
    std::vector<uint8_t> masked;
    gpu::DdsImage small;
    small.width = small.height = 8;
    small.pixels.assign(64, 0xff123456);
    gpu::WriteDds(small, gpu::DdsEncoding::A8R8G8B8, masked);
    // The 8 x 8 image needs 8 * 8 * 4 = 256 bytes, so this copy has 255.
    std::vector<uint8_t> maskedShort(masked.begin(), masked.end() - 1);
    std::vector<uint8_t> maskedOdd = masked;
    PutLe32(maskedOdd, 4 + 76 + 8, 12);  // 12 bits a pixel
    // Compressed sizes count 4 x 4 blocks. DXT5 at 8 x 8 needs four blocks of 16 bytes and gets
    // three; DXT1 at 8 x 4 needs two of 8 and gets both. At 16385 x 4 all 4097 blocks are present,
    // 32776 bytes, so the side length must be what causes the refusal.
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        bool ok;
    } cases[] = {
        {"header only, claiming 16384 x 16384 DXT1", Claiming(gpu::kFourCCDxt1, 16384, 16384, 0), false},
        {"DXT5 one block short", Claiming(gpu::kFourCCDxt5, 8, 8, 3 * 16), false},
        {"DXT1 exactly its blocks", Claiming(gpu::kFourCCDxt1, 8, 4, 2 * 8), true},
        {"over the largest side", Claiming(gpu::kFourCCDxt1, 16385, 4, 16385 / 4 * 8 + 8), false},
        {"zero width", Claiming(gpu::kFourCCDxt1, 0, 4, 8), false},
        {"unknown four-character code", Claiming(0x31545846, 4, 4, 16), false},
        {"32-bit one byte short", maskedShort, false},
        {"12 bits a pixel", maskedOdd, false},
        {"32-bit complete", masked, true},
        {"cut inside the header", std::vector<uint8_t>(masked.begin(), masked.begin() + 100), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gpu::DdsImage image;
        EXPECT_EQ(gpu::ReadDds(c.file.data(), c.file.size(), image), c.ok);
        if (!c.ok) {
            // Capacity is a stricter check than size: a vector that was enlarged and then cleared
            // has size 0 but keeps its memory. The image is new in each turn, so it starts with
            // none.
            EXPECT_EQ(image.pixels.capacity(), 0u) << "nothing is allocated for a refused file";
        }
    }
}

TEST(DeviceTest, TextureLoaderPadsToPowersOfTwoAndAppliesTheColourKey) {
    gpu::DdsImage image;
    image.width = 3;
    image.height = 5;
    image.pixels.assign(15, 0xff102030);
    // In the image, 3 texels wide, index 4 is column 1 of row 1. In the padded texture, 4 texels
    // wide, the same texel is at 1 * 4 + 1 = 5, so the check also catches rows copied without the
    // new stride.
    image.pixels[4] = 0xff000000;
    std::vector<uint8_t> file;
    ASSERT_TRUE(gpu::WriteDds(image, gpu::DdsEncoding::A8R8G8B8, file));
    std::unique_ptr<Texture> tex(gpu::CreateTextureFromDds(file.data(), file.size(), 0xff000000));
    ASSERT_TRUE(tex);
    EXPECT_EQ(4, tex->Width());
    EXPECT_EQ(8, tex->Height());
    const uint32_t* t = reinterpret_cast<const uint32_t*>(tex->Pixels());
    EXPECT_EQ(0xff102030u, t[0]);
    // The image fills columns 0 to 2 and rows 0 to 4. Column 3 and rows 5 to 7 were added to reach
    // 4 x 8 and must hold transparent black.
    EXPECT_EQ(0u, t[3]);          // padding
    EXPECT_EQ(0u, t[1 * 4 + 1]);  // keyed
    EXPECT_EQ(0u, t[5 * 4]);      // padding rows
    // A damaged file gives no texture.
    file.resize(file.size() - 1);
    // The first call gets complete headers with one byte of texels missing, the second gets only
    // 100 bytes, which is less than the header itself.
    EXPECT_EQ(nullptr, gpu::CreateTextureFromDds(file.data(), file.size(), 0));
    EXPECT_EQ(nullptr, gpu::CreateTextureFromDds(file.data(), 100, 0));
}

// A square DDS of side `side` whose levels are each one colour, `levels` of them, written
// one after another behind level 0's header with the mip count set.
std::vector<uint8_t> MipFile(gpu::DdsEncoding e, int side, const std::vector<uint32_t>& colors) {
    std::vector<uint8_t> file;
    for (size_t level = 0; level < colors.size(); ++level) {
        gpu::DdsImage image;
        // The shift binds before the comparison, so this halves the side per level and stops at 1.
        // A side of 8 gives 8, 4, 2 and 1.
        image.width = image.height = side > 1 << level ? side >> level : 1;
        image.pixels.assign(static_cast<size_t>(image.width) * image.height, colors[level]);
        std::vector<uint8_t> one;
        EXPECT_TRUE(gpu::WriteDds(image, e, one));
        // Level 0 keeps its header because that one describes the full size. The smaller levels
        // add their texels alone, as a DDS file has a single header.
        if (level == 0)
            file = one;
        else
            file.insert(file.end(), one.begin() + gpu::kDdsFileHeaderBytes, one.end());
    }
    // With no colours or a failed write there is no full header, and reading the flags below would
    // run past the end.
    if (file.size() < gpu::kDdsFileHeaderBytes)
        return file;
    uint32_t flags = file[8] | file[9] << 8 | file[10] << 16 | uint32_t(file[11]) << 24;
    // The count is stored together with its flag, because a count without the flag is ignored and
    // the file then reads as having one level.
    PutLe32(file, 8, flags | gpu::kDdsdMipMapCount);
    PutLe32(file, 28, static_cast<uint32_t>(colors.size()));
    return file;
}

TEST(DeviceTest, TextureKeepsEveryMipLevelAndMinifiesThroughThem) {
    REQUIRE_GPU(device);
    const std::vector<uint32_t> colors = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff};
    for (gpu::DdsEncoding e : {gpu::DdsEncoding::A8R8G8B8, gpu::DdsEncoding::Dxt1}) {
        SCOPED_TRACE(e == gpu::DdsEncoding::Dxt1 ? "DXT1" : "A8R8G8B8");
        std::vector<uint8_t> file = MipFile(e, 8, colors);
        std::unique_ptr<Texture> tex(gpu::CreateTextureFromDds(file.data(), file.size(), 0));
        ASSERT_TRUE(tex);
        ASSERT_EQ(4, tex->Levels());
        // Drawn at a quarter of its size: level 2 with a mip filter, level 0 without one.
        struct Draw {
            gpu::TextureFilter mip;
            uint32_t expected;
        };
        // An 8 x 8 texture on 2 x 2 pixels takes four texels per pixel along each side, and
        // log2(4) is 2. As that is a whole number, a linear mip filter has nothing to blend and
        // also gives the pure colour of level 2.
        for (Draw d :
             {Draw{gpu::TextureFilter::Point, colors[2]}, Draw{gpu::TextureFilter::Linear, colors[2]},
              Draw{gpu::TextureFilter::None, colors[0]}}) {
            PlainStates(device);
            device->States().alphaBlend = false;
            device->Sampler(0).minFilter = gpu::TextureFilter::Linear;
            device->Sampler(0).mipFilter = d.mip;
            Target t(2, 2);
            device->SetRenderTarget(0, t.surface.get());
            device->Clear(gpu::kClearTarget, 0, 1, 0);
            device->SetTexture(0, tex.get());
            Quad(device, 0, 0, 2, 2, 0xffffffff);
            EXPECT_EQ(std::vector<uint32_t>(4, d.expected), Read(device, t.surface.get()))
                << "mip filter " << static_cast<int>(d.mip);
        }
    }
    // Leaves neither the last texture nor the changed filters set on the device.
    PlainStates(device);
}

TEST(DeviceTest, MipLevelsAreCheckedAgainstTheFileAndColourKeyed) {
    const std::vector<uint32_t> colors = {0xffff0000, 0xff00ff00, 0xff000000, 0xffffffff};
    std::vector<uint8_t> whole = MipFile(gpu::DdsEncoding::A8R8G8B8, 8, colors);
    // Level bytes: 256, 64, 16, 4 after the header.
    const size_t header = gpu::kDdsFileHeaderBytes;
    std::vector<uint8_t> overclaiming = whole;
    // A side of 8 allows four levels, so a count of 40 must be cut down to 4.
    PutLe32(overclaiming, 28, 40);
    std::vector<uint8_t> flagless = whole;
    // The flags are rewritten without the mip count bit while the count itself still says 4, so
    // the flag alone decides the result.
    PutLe32(flagless, 8, gpu::kDdsdCaps | gpu::kDdsdHeight | gpu::kDdsdWidth | gpu::kDdsdPixelFormat);
    // A cut in a later level shortens the chain: with 15 of the 16 bytes of level 2 present,
    // levels 0 and 1 remain. A cut in level 0 leaves nothing usable, and the file is refused.
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int levels;  // 0: refused
    } cases[] = {
        {"whole chain", whole, 4},
        {"cut inside level 2", std::vector<uint8_t>(whole.begin(), whole.begin() + header + 256 + 64 + 15),
         2},
        {"cut after level 1", std::vector<uint8_t>(whole.begin(), whole.begin() + header + 256 + 64), 2},
        {"cut inside level 0", std::vector<uint8_t>(whole.begin(), whole.begin() + header + 255), 0},
        {"count past a full chain", overclaiming, 4},
        {"count without its flag", flagless, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gpu::DdsLayout layout;
        // The layout reader and the texture loader are run on the same bytes and have to agree,
        // both on refusal and on the number of levels.
        ASSERT_EQ(c.levels > 0, gpu::ReadDdsLayout(c.file.data(), c.file.size(), layout));
        std::unique_ptr<Texture> tex(gpu::CreateTextureFromDds(c.file.data(), c.file.size(), 0xff000000));
        if (c.levels == 0) {
            EXPECT_FALSE(tex);
            continue;
        }
        EXPECT_EQ(c.levels, layout.levels);
        ASSERT_TRUE(tex);
        ASSERT_EQ(c.levels, tex->Levels());
        for (int level = 0; level < tex->Levels(); ++level) {
            SCOPED_TRACE(level);
            const uint32_t* p = reinterpret_cast<const uint32_t*>(tex->LevelPixels(level));
            size_t texels = static_cast<size_t>(tex->LevelWidth(level)) * tex->LevelHeight(level);
            // The colour key reaches every level: level 2 is all key.
            uint32_t expected =
                colors[static_cast<size_t>(level)] == 0xff000000 ? 0u : colors[static_cast<size_t>(level)];
            EXPECT_EQ(std::vector<uint32_t>(texels, expected), std::vector<uint32_t>(p, p + texels));
        }
    }
}

TEST(DeviceTest, IndexedDrawsFromBuffersThroughADeclaration) {
    REQUIRE_GPU(device);
    PlainStates(device);
    // The pre-transformed layout: position and reciprocal w, colour, texture coordinates.
    gpu::VertexDeclaration decl({{0, gpu::ElementType::Float4, gpu::ElementUsage::PositionT, 0},
                                 {16, gpu::ElementType::Color, gpu::ElementUsage::Color, 0},
                                 {20, gpu::ElementType::Float2, gpu::ElementUsage::TexCoord, 0}},
                                sizeof(TransformedVertex));
    EXPECT_TRUE(decl.IsPretransformed());
    gpu::GpuBuffer vertices(gpu::GpuBuffer::kVertices, 8 * sizeof(TransformedVertex));
    TransformedVertex* v = static_cast<TransformedVertex*>(vertices.Lock());
    // Two quads: pixels [0, 2) x [0, 2) red and [4, 6) x [0, 2) blue, in the game's pixel rule.
    for (int q = 0; q < 2; ++q) {
        float x = q * 4.0f;
        uint32_t c = q ? 0xff0000ff : 0xffff0000;
        v[q * 4 + 0] = {x - 0.5f, -0.5f, 0, 1, c, 0, 0};
        v[q * 4 + 1] = {x + 1.5f, -0.5f, 0, 1, c, 1, 0};
        v[q * 4 + 2] = {x + 1.5f, 1.5f, 0, 1, c, 1, 1};
        v[q * 4 + 3] = {x - 0.5f, 1.5f, 0, 1, c, 0, 1};
    }
    vertices.Unlock();
    gpu::GpuBuffer indices(gpu::GpuBuffer::kIndices16, 6 * sizeof(uint16_t));
    // Two triangles share the diagonal from corner 0 to corner 2 and together cover the quad whose
    // corners were written clockwise.
    const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
    memcpy(indices.Lock(), quad, sizeof quad);
    indices.Unlock();
    Target t(8, 2);
    BindCleared(device, t, 0xff000000);
    device->SetStreamSource(&vertices);
    device->SetIndices(&indices);
    device->SetVertexDeclaration(&decl);
    device->DrawIndexedPrimitive(gpu::PrimitiveType::TriangleList, 0, 0, 2);
    // The base vertex is added to each index, so the list 0, 1, 2, 0, 2, 3 reads vertices 4, 5, 6,
    // 4, 6, 7.
    device->DrawIndexedPrimitive(gpu::PrimitiveType::TriangleList, 4, 0, 2);  // base vertex: second quad
    // Two triangles from index 4 would need indices 4 to 9, but the buffer ends at 5. The draw is
    // dropped whole, as the pixel checks below show no trace of it.
    device->DrawIndexedPrimitive(gpu::PrimitiveType::TriangleList, 0, 4, 2);  // beyond the indices: nothing
    std::vector<uint32_t> p = Read(device, t.surface.get());
    EXPECT_EQ(0xffff0000u, p[0]);
    EXPECT_EQ(0xffff0000u, p[8 + 1]);
    EXPECT_EQ(0xff000000u, p[2]);
    EXPECT_EQ(0xff0000ffu, p[4]);
    EXPECT_EQ(0xff0000ffu, p[8 + 5]);
    EXPECT_EQ(0xff000000u, p[6]);
    // A change after the first upload reaches the next draw.
    v[0].color = v[1].color = v[2].color = v[3].color = 0xff00ff00;
    // The colours were changed through the pointer from the first Lock, with no second Lock. The
    // test thus relies on that memory staying in place and on Unlock to announce new contents.
    vertices.Unlock();
    device->DrawPrimitive(gpu::PrimitiveType::TriangleFan, 0, 2);
    // A fan of two triangles uses four vertices. Starting at 6 it would need 6 to 9, and the
    // buffer holds 0 to 7.
    device->DrawPrimitive(gpu::PrimitiveType::TriangleFan, 6, 2);  // runs past the buffer: nothing
    EXPECT_EQ(0xff00ff00u, Read(device, t.surface.get())[0]);
    // The buffers and the declaration are locals, so they are unbound before they go out of scope.
    device->SetStreamSource(nullptr);
    device->SetIndices(nullptr);
    device->SetVertexDeclaration(nullptr);
}

// Vertices with two colours, for declarations that read one or the other.
struct TwoColourVertex {
    // The four floats take 16 bytes, which puts the first colour at offset 16 and the second at
    // 20. TwoColourLayout is given one of these two offsets.
    float x, y, z, rhw;
    uint32_t first, second;
};

// Two quads over pixels 0 and 1 of a row, each colour pair the same for both.
void FillTwoQuads(gpu::GpuBuffer& buffer, uint32_t first, uint32_t second) {
    TwoColourVertex* v = static_cast<TwoColourVertex*>(buffer.Lock());
    for (int q = 0; q < 2; ++q) {
        // Quad q has its edges at q - 0.5 and q + 0.5 and so covers pixel q alone. The pixel that
        // lights up tells which vertices were read.
        float x = static_cast<float>(q);
        v[q * 4 + 0] = {x - 0.5f, -0.5f, 0, 1, first, second};
        v[q * 4 + 1] = {x + 0.5f, -0.5f, 0, 1, first, second};
        v[q * 4 + 2] = {x + 0.5f, 0.5f, 0, 1, first, second};
        v[q * 4 + 3] = {x - 0.5f, 0.5f, 0, 1, first, second};
    }
    buffer.Unlock();
}

// The stride and the position stay the same for both offsets. Two such layouts over one buffer
// differ in nothing but the colour they pick, so the drawn colour tells which layout was in use.
gpu::VertexDeclaration TwoColourLayout(int colourOffset) {
    return gpu::VertexDeclaration({{0, gpu::ElementType::Float4, gpu::ElementUsage::PositionT, 0},
                                   {colourOffset, gpu::ElementType::Color, gpu::ElementUsage::Color, 0}},
                                  sizeof(TwoColourVertex));
}

TEST(DeviceTest, StreamBindingFollowsEveryChangeOfBufferDeclarationAndIndices) {
    REQUIRE_GPU(device);
    PlainStates(device);
    const uint32_t kBlack = 0xff000000, kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff,
                   kWhite = 0xffffffff, kYellow = 0xffffff00;
    // An optional lets an object be destroyed and rebuilt in the same storage. The address does
    // not change, so a device that compared pointers alone would take the new object for the old
    // one.
    std::optional<gpu::GpuBuffer> vertices[2];
    vertices[0].emplace(gpu::GpuBuffer::kVertices, 8 * sizeof(TwoColourVertex));
    vertices[1].emplace(gpu::GpuBuffer::kVertices, 8 * sizeof(TwoColourVertex));
    FillTwoQuads(*vertices[0], kRed, kGreen);
    FillTwoQuads(*vertices[1], kBlue, kWhite);
    // Declaration 1 is replaced in place below: a new layout at the old one's address.
    std::optional<gpu::VertexDeclaration> layouts[2];
    layouts[0].emplace(TwoColourLayout(16));
    layouts[1].emplace(TwoColourLayout(20));
    std::unique_ptr<gpu::GpuBuffer> indices[2];
    for (int q = 0; q < 2; ++q) {
        indices[q].reset(new gpu::GpuBuffer(gpu::GpuBuffer::kIndices16, 6 * sizeof(uint16_t)));
        // Index buffer 0 names vertices 0 to 3 and index buffer 1 names 4 to 7, so the choice of
        // index buffer decides whether pixel 0 or pixel 1 is drawn.
        uint16_t b = static_cast<uint16_t>(q * 4);
        const uint16_t quad[6] = {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)};
        memcpy(indices[q]->Lock(), quad, sizeof quad);
        indices[q]->Unlock();
    }
    enum Change { kNone, kNewBuffer0, kNewLayout1, kTwoDFirst };
    // The steps depend on their order, because the bindings and the replaced objects carry over.
    // After the new buffer 0 holds yellow and white, layout 1 still reads the second colour,
    // white. Once layout 1 is rebuilt with offset 16, the same buffer gives yellow.
    const struct {
        const char* what;
        Change change;
        int buffer, layout, indices;
        uint32_t pixel0, pixel1;
    } steps[] = {
        {"first draw", kNone, 0, 0, 0, kRed, kBlack},
        {"index buffer changed", kNone, 0, 0, 1, kBlack, kRed},
        {"vertex buffer changed", kNone, 1, 0, 1, kBlack, kBlue},
        {"declaration changed", kNone, 1, 1, 1, kBlack, kWhite},
        {"both changed", kNone, 0, 0, 0, kRed, kBlack},
        {"a 2D draw between", kTwoDFirst, 0, 1, 0, kGreen, kBlack},
        {"a buffer deleted and another made", kNewBuffer0, 0, 1, 0, kWhite, kBlack},
        {"a declaration deleted and another at its address", kNewLayout1, 0, 1, 0, kYellow, kBlack},
    };
    Target t(3, 1);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.change == kNewBuffer0) {
            vertices[0].reset();
            // The old name is freed at the next draw, before the new buffer takes one.
            vertices[0].emplace(gpu::GpuBuffer::kVertices, 8 * sizeof(TwoColourVertex));
            // The new colours differ from the old red and green, so a draw that still read the
            // former buffer would show green where white is expected.
            FillTwoQuads(*vertices[0], kYellow, kWhite);
        } else if (step.change == kNewLayout1) {
            layouts[1].reset();
            layouts[1].emplace(TwoColourLayout(16));
        }
        BindCleared(device, t, kBlack);
        // The 2D draw brings its own vertices and layout. It comes before the indexed draw, which
        // must then set up its own stream again and not read through what the 2D draw left.
        if (step.change == kTwoDFirst)
            Quad(device, 2, 0, 1, 1, kBlue);
        device->SetStreamSource(&*vertices[step.buffer]);
        device->SetVertexDeclaration(&*layouts[step.layout]);
        device->SetIndices(indices[step.indices].get());
        device->DrawIndexedPrimitive(gpu::PrimitiveType::TriangleList, 0, 0, 2);
        std::vector<uint32_t> p = Read(device, t.surface.get());
        EXPECT_EQ(step.pixel0, p[0]);
        EXPECT_EQ(step.pixel1, p[1]);
        // Pixel 2 lies outside both indexed quads. It shows that the 2D quad was really drawn in
        // its step and that nothing spills over in the others.
        EXPECT_EQ(step.change == kTwoDFirst ? kBlue : kBlack, p[2]);
    }
    device->SetStreamSource(nullptr);
    device->SetIndices(nullptr);
    device->SetVertexDeclaration(nullptr);
}

TEST(DeviceTest, TargetsStartZeroedAndTwoDDrawsLeaveTheSecondTarget) {
    REQUIRE_GPU(device);
    PlainStates(device);
    Target first(4, 4), second(4, 4);
    // A render target nobody has drawn into holds transparent black.
    EXPECT_EQ(0u, Read(device, second.surface.get())[5]);
    device->SetRenderTarget(0, first.surface.get());
    device->SetRenderTarget(1, second.surface.get());
    // A clear reaches every bound target; a 2D draw only the first.
    device->Clear(gpu::kClearTarget, 0xffffffff, 1, 0);
    Quad(device, 0, 0, 4, 4, 0xff00ff00);
    // PlainStates does not unbind the second target, so it is done here, before the target is
    // destroyed at the end of the test.
    device->SetRenderTarget(1, nullptr);
    EXPECT_EQ(0xff00ff00u, Read(device, first.surface.get())[5]);
    EXPECT_EQ(0xffffffffu, Read(device, second.surface.get())[5]);
}

TEST(DeviceTest, StretchRectScalesColourAndCopiesDepthPointSampledOnly) {
    REQUIRE_GPU(device);
    PlainStates(device);
    Target small(2, 2), big(4, 4);
    BindCleared(device, small, 0xff000000);
    Quad(device, 0, 0, 1, 1, 0xffff0000);
    Quad(device, 1, 1, 1, 1, 0xff0000ff);
    // Doubling the size without filtering turns each source pixel into a 2 x 2 block. Pixels (0,
    // 0) and (1, 1) are red, (2, 0) comes from the black source pixel beside it, and (2, 2) starts
    // the blue block.
    ASSERT_TRUE(device->StretchRect(small.surface.get(), nullptr, big.surface.get(), nullptr, false));
    std::vector<uint32_t> p = Read(device, big.surface.get());
    EXPECT_EQ(0xffff0000u, p[0]);
    EXPECT_EQ(0xffff0000u, p[4 + 1]);
    EXPECT_EQ(0xff000000u, p[2]);
    EXPECT_EQ(0xff0000ffu, p[3 * 4 + 3]);
    EXPECT_EQ(0xff0000ffu, p[2 * 4 + 2]);
    // A part of the source into a part of the target.
    gpu::Rect src = {1, 1, 2, 2}, dst = {0, 0, 1, 1};
    // The rectangles give left, top, right and bottom, with the last two excluded, so each is a
    // single pixel. At equal size even the filtered copy has to be exact, and the red corner turns
    // blue.
    ASSERT_TRUE(device->StretchRect(small.surface.get(), &src, big.surface.get(), &dst, true));
    EXPECT_EQ(0xff0000ffu, Read(device, big.surface.get())[0]);
    std::unique_ptr<Surface> d1(Surface::CreateDepth(4, 4)), d2(Surface::CreateDepth(4, 4));
    EXPECT_TRUE(device->StretchRect(d1.get(), nullptr, d2.get(), nullptr, false));
    // Depth values are copied between depth surfaces without filtering. A filtered copy, or one
    // from depth into colour, is refused with false.
    EXPECT_FALSE(device->StretchRect(d1.get(), nullptr, d2.get(), nullptr, true));
    EXPECT_FALSE(device->StretchRect(d1.get(), nullptr, big.surface.get(), nullptr, false));
}

}  // namespace
