// Graphics: the blend mode table, presentation with aspect fitting, the mode scan, resets
// and losses through the device's fault hooks, and the 2D helpers with the glyph list (real
// GL under Xvfb for the pixel tests; they skip without a display).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "GpuTestContext.h"
#include "MountedPacks.h"
#include "engine/App.h"
#include "engine/Config.h"
#include "engine/PackFile.h"
#include "engine/PackWriter.h"
#include "engine/graphics/Graphics.h"
#include "platform/gpu/DdsFormat.h"
#include "platform/gpu/DdsWriter.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Sprite.h"
#include "platform/gpu/Surface.h"
#include "platform/gpu/Texture.h"
#include "platform/os/FileSystem.h"
#include "platform/os/OsWindow.h"

namespace {

// Checks Graphics at two levels. FitPicture, ScanModes, the glyph list and texture file loading
// are tested as plain logic, without asking for a device, while blending, presentation, resets and
// text drawing are judged by pixels and state read back from a real device. Device tests call
// START_DEVICE first, clear the main surface to a known colour, draw through Graphics, then read a
// surface into memory. The fixture makes a new config and Graphics for each test, but the window
// belongs to the whole test program, so a test that resizes it must put the size back.
const int kRenderWidth = 64;
// 64 x 36 is exactly 16:9, so a fitted picture of that size is a copy without scaling and single
// pixels can be compared.
const int kRenderHeight = 36;

class GraphicsTest : public AppFixture {
protected:
    // The sizes are written before MakeGraphics so that they are in place for anything that builds
    // targets from the config. The reset test relies on them: it expects a 64 x 36 main texture
    // and a shadow map 32 wide.
    void SetUp() override {
        AppFixture::SetUp();
        config_ = MakeConfig();
        config_->RenderWidth = kRenderWidth;
        config_->RenderHeight = kRenderHeight;
        config_->ShadowMapSize = 32;
        graphics_ = MakeGraphics();
    }
    // Graphics is dropped before the base fixture is torn down. The textures in owned_ are
    // members, so they are destroyed later still and outlive graphics_.
    void TearDown() override {
        DropGraphics();
        AppFixture::TearDown();
    }
    // Copies a whole surface into memory as rows of A8R8G8B8 values, top row first. It uses EXPECT
    // because the ASSERT macros return without a value and do not compile in a function that
    // returns one.
    std::vector<uint32_t> Read(gpu::Surface* s) {
        std::vector<uint32_t> pixels;
        int w, h;
        EXPECT_TRUE(graphics_->device->ReadPixels(s, pixels, w, h));
        return pixels;
    }
    // Reads back the whole surface for one pixel, so tests with many probes on one picture call
    // Read once and index the result themselves.
    uint32_t Pixel(gpu::Surface* s, int x, int y) { return Read(s)[static_cast<size_t>(y) * s->Width() + x]; }
    // Makes a texture of one colour, owned by the fixture; callers only borrow the pointer.
    // Changed() must follow direct writes to Pixels(), so a test that paints over the texels calls
    // it again.
    gpu::Texture* Solid(int w, int h, uint32_t color) {
        gpu::Texture* t = new gpu::Texture(w, h, gpu::TextureFormat::A8R8G8B8, false);
        std::fill_n(reinterpret_cast<uint32_t*>(t->Pixels()), w * h, color);
        t->Changed();
        owned_.emplace_back(t);
        return t;
    }
    // Leaves the main surface bound as target 0, so the draws that follow land on it.
    void ClearMain(uint32_t color) {
        graphics_->device->SetRenderTarget(0, graphics_->mainSurface);
        graphics_->device->Clear(gpu::kClearTarget, color, 1, 0);
    }

    Config* config_ = nullptr;
    Graphics* graphics_ = nullptr;
    // Owns what Solid returns. Tests that lend such a texture to a slot of graphics_ set the slot
    // back to nullptr before they end.
    std::vector<std::unique_ptr<gpu::Texture>> owned_;
};

// This has to be a macro: GTEST_SKIP returns from the function it stands in, and from a helper it
// would leave only the helper while the test ran on without a device.
#define START_DEVICE()                                         \
    if (!StartTestDevice()) {                                  \
        GTEST_SKIP() << "no display or no OpenGL 3.3 context"; \
    }

// Shift 24 gives alpha, 16 red, 8 green and 0 blue: Channel(0x80c04020, 16) is 0xc0, or 192.
int Channel(uint32_t c, int shift) {
    return static_cast<int>((c >> shift) & 0xff);
}

// Draws one sprite per mode over a known background and compares each colour channel with the
// formula worked out in doubles. For red, s is 192, d is 64 and a is 128/255: alpha gives 96.4 +
// 31.9 = 128.2, add gives 160.4, and subtract gives -32.4, which is clamped to 0.
TEST_F(GraphicsTest, EveryBlendModeGivesItsFormula) {
    START_DEVICE();
    const uint32_t src = 0x80c04020;  // alpha 128
    const uint32_t dst = 0xff406080;
    struct Case {
        int mode;
        double (*formula)(double s, double d, double a);
    } cases[] = {
        {kBlendAlpha, [](double s, double d, double a) { return s * a + d * (1 - a); }},
        {kBlendAdd, [](double s, double d, double a) { return s * a + d; }},
        {kBlendSubtract, [](double s, double d, double a) { return d - s * a; }},
        {kBlendMultiply, [](double s, double d, double) { return s * d; }},
        {kBlendHighlight, [](double s, double d, double) { return s * d + d; }},
        {kBlendInvert, [](double s, double d, double) { return s * (1 - d); }},
        {kBlendOpaque, [](double s, double, double) { return s; }},
    };
    // White texels leave the sprite's colour unchanged, so s in the formulas is exactly the
    // channel of src.
    gpu::Texture* white = Solid(4, 4, 0xffffffff);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ClearMain(dst);
        graphics_->DrawSprite(white, 4, 4, 0, 0, src, 0, 0, 4, 4, c.mode);
        EXPECT_EQ(c.mode, graphics_->blendMode);
        uint32_t got = Pixel(graphics_->mainSurface, 1, 1);
        double a = Channel(src, 24) / 255.0;
        for (int shift : {16, 8, 0}) {
            double v = c.formula(Channel(src, shift) / 255.0, Channel(dst, shift) / 255.0, a);
            // The target holds values from 0 to 1 only, so the formula's result is clamped the
            // same way before the comparison.
            v = std::min(1.0, std::max(0.0, v));
            // The tolerance of 1.5 steps leaves room for rounding to 8 bits in the blend.
            EXPECT_NEAR(v * 255.0, Channel(got, shift), 1.5) << "channel " << shift;
        }
    }
    // Values outside the table leave the blend states alone.
    graphics_->SetBlendMode(kBlendAdd);
    // A copy by value, so the calls below cannot change what the later states are compared with.
    gpu::RenderStates before = graphics_->device->States();
    graphics_->SetBlendMode(7);
    graphics_->SetBlendMode(-1);
    EXPECT_EQ(before.srcBlend, graphics_->device->States().srcBlend);
    EXPECT_EQ(before.destBlend, graphics_->device->States().destBlend);
    EXPECT_EQ(before.blendOp, graphics_->device->States().blendOp);
}

// The expected edges follow whole-number arithmetic. For 1000 x 400 the picture is 400 * 16 / 9 =
// 711 wide, starts at (1000 - 711) / 2 = 144 and ends at 144 + 711 = 855. In the first case the
// 1280 x 720 buffer fills a 1280 x 1024 monitor, so the picture takes 720 of 1024 parts of its
// height: 506 rows, from 107 to 613.
TEST(GraphicsFitTest, PictureFitsSixteenByNine) {
    struct Case {
        // 1 keeps 16:9 with bars, 0 stretches over the whole buffer and 2 draws nothing.
        int aspect;
        bool windowed;
        // The size of the monitor's largest known mode, 0 when none is known. The full-screen
        // cases show that it corrects for a buffer whose shape differs from the monitor's.
        uint32_t maxW, maxH;
        int W, H;
        // When false, the rectangle has no meaning and is not compared.
        bool drawn;
        gpu::Rect rect;
    } cases[] = {
        {1, false, 1280, 1024, 1280, 720, true, {0, 107, 1280, 613}},  // 4:5 monitor: letter box
        {1, true, 0, 0, 1000, 400, true, {144, 0, 855, 400}},          // wide window: pillar box
        {1, true, 0, 0, 1280, 720, true, {0, 0, 1280, 720}},
        {0, true, 0, 0, 1000, 400, true, {0, 0, 1000, 400}},  // stretched
        {2, true, 0, 0, 1000, 400, false, {}},                // nothing drawn
        {1, true, 0, 0, 0, 0, false, {}},                     // minimised: no division by zero
        {0, true, 0, 0, 0, 0, false, {}},
        {1, false, 0, 0, 1024, 768, true, {0, 96, 1024, 672}},  // no modes known: the buffer's shape
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.aspect << " " << c.W << "x" << c.H);
        gpu::Rect r{};
        ASSERT_EQ(c.drawn, Graphics::FitPicture(c.aspect, c.windowed, c.maxW, c.maxH, c.W, c.H, r));
        if (!c.drawn)
            continue;
        EXPECT_EQ(c.rect.left, r.left);
        EXPECT_EQ(c.rect.top, r.top);
        EXPECT_EQ(c.rect.right, r.right);
        EXPECT_EQ(c.rect.bottom, r.bottom);
    }
}

// The wanted size is 1600 x 900. If the list has it, it stays; otherwise the largest of 1280 x
// 720, 1024 x 768 and 800 x 600 that is listed replaces it. With none of these, as with 640 x 480
// alone, the size is kept and the config turns to windowed.
TEST_F(GraphicsTest, ModeScanFallsBackThroughTheKnownSizes) {
    struct Case {
        std::vector<gpu::DisplayMode> modes;
        int fullW, fullH, windowed;
        int flags[3];  // 800x600, 1024x768, 1280x720
    } cases[] = {
        {{{800, 600}, {1024, 768}, {1280, 720}, {1600, 900}}, 1600, 900, 0, {1, 1, 1}},
        {{{800, 600}, {1024, 768}, {1280, 720}}, 1280, 720, 0, {1, 1, 1}},
        {{{800, 600}, {1024, 768}}, 1024, 768, 0, {1, 1, 0}},
        {{{640, 480}, {800, 600}}, 800, 600, 0, {1, 0, 0}},
        {{{640, 480}}, 1600, 900, 1, {0, 0, 0}},
        {{}, 1600, 900, 1, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modes.size());
        // A new object for each case, so no mode flag carries over from the case before.
        Graphics g;
        // ScanModes writes its choice into the config, so the wanted size and mode are set again
        // for each case.
        config_->FullWidth = 1600;
        config_->FullHeight = 900;
        config_->Windowed = 0;
        g.ScanModes(c.modes, config_);
        EXPECT_EQ(c.fullW, config_->FullWidth);
        EXPECT_EQ(c.fullH, config_->FullHeight);
        EXPECT_EQ(c.windowed, config_->Windowed);
        EXPECT_EQ(c.flags[0], g.mode800x600);
        EXPECT_EQ(c.flags[1], g.mode1024x768);
        EXPECT_EQ(c.flags[2], g.mode1280x720);
    }
}

// The main texture (green with a red top-left pixel) on the window: where the picture lands.
struct Bars {
    // Edges in back buffer pixels. Right and bottom lie one past the picture, so its last pixel is
    // at right - 1, bottom - 1.
    int left, top, right, bottom;
};

TEST_F(GraphicsTest, PresentCopiesTheMainTextureWithLetterAndPillarBoxes) {
    START_DEVICE();
    os::OsWindow& window = GpuTestContext::Instance().Window();
    config_->Windowed = 1;
    config_->Aspect = 1;
    struct Case {
        // Both sizes give a 64 x 36 picture: in 64 x 48 the bars are (48 - 36) / 2 = 6 rows high,
        // in 100 x 36 they are (100 - 64) / 2 = 18 columns wide. The copy is therefore one to one
        // and the marker stays a single pixel.
        int w, h;
        Bars picture;
    } cases[] = {
        {64, 48, {0, 6, 64, 42}},    // taller than 16:9: bars above and below
        {100, 36, {18, 0, 82, 36}},  // wider: bars left and right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        window.SetPlacement(0, 0, c.w, c.h);
        int bw = 0, bh = 0;
        // The window system applies a new size in its own time, so messages are pumped until the
        // back buffer reports it. The limit of 100 rounds turns a resize that never comes into a
        // failed assertion instead of a hang.
        for (int i = 0; i < 100 && (bw != c.w || bh != c.h); ++i) {
            os::Message m;
            while (os::PeekMessage(&window, m)) {
            }
            graphics_->device->BackBufferSize(bw, bh);
        }
        ASSERT_EQ(c.w, bw);
        ASSERT_EQ(c.h, bh);
        ClearMain(0xff00ff00);
        // The single red pixel shows the orientation: a flipped or mirrored copy would move it to
        // another corner.
        graphics_->FillRect(0, 0, 1, 1, 0xffff0000);
        // The copy scales 64 x 36 to the picture; the marker stays in its top-left corner. The
        // first frame after a resize lets the window system resize the buffers.
        graphics_->Present();
        ClearMain(0xff00ff00);
        graphics_->FillRect(0, 0, 1, 1, 0xffff0000);
        graphics_->Present();
        // One read of the back buffer serves all the probes below.
        std::vector<uint32_t> p = Read(graphics_->backBuffer);
        auto at = [&](int x, int y) { return p[static_cast<size_t>(y) * c.w + x]; };
        const Bars& b = c.picture;
        EXPECT_EQ(0xffff0000u, at(b.left, b.top));
        EXPECT_EQ(0xff00ff00u, at(b.right - 1, b.bottom - 1));
        EXPECT_EQ(0xff00ff00u, at((b.left + b.right) / 2, (b.top + b.bottom) / 2));
        if (b.top > 0) {
            // The probes touch the rows directly outside the picture, 5 and 42 in the 64 x 48
            // case, so a picture one row too high or too low fails.
            EXPECT_EQ(0xff000000u, at(c.w / 2, b.top - 1));
            EXPECT_EQ(0xff000000u, at(c.w / 2, b.bottom));
        }
        if (b.left > 0) {
            EXPECT_EQ(0xff000000u, at(b.left - 1, c.h / 2));
            EXPECT_EQ(0xff000000u, at(b.right, c.h / 2));
        }
        // Present binds the main target again for the next frame.
        EXPECT_EQ(graphics_->mainSurface, graphics_->device->GetRenderTarget(0));
    }
    // The window is shared by the whole program, so later tests need its usual size back.
    window.SetPlacement(0, 0, GpuTestContext::kWidth, GpuTestContext::kHeight);
}

TEST_F(GraphicsTest, ResetsWhileLostKeepTheCursorAndRebuildTargetsOnceGood) {
    START_DEVICE();
    gpu::Device* device = graphics_->device;
    config_->Windowed = 1;
    config_->Shader = 1;
    // The cursor state is static in Device, not part of this Graphics, so the test sets its
    // starting value itself.
    gpu::Device::ShowCursor(true);
    // A switch to full screen while lost: the mode flips, the cursor follows it.
    device->InjectLoss(1);
    // Reset(true) switches between window and full screen, and the switch stays in the config even
    // though the reset fails. The targets are already released by then.
    EXPECT_FALSE(graphics_->Reset(true));
    EXPECT_EQ(0, graphics_->ready);
    EXPECT_EQ(0, config_->Windowed);
    EXPECT_FALSE(gpu::Device::CursorShown());
    EXPECT_EQ(nullptr, graphics_->mainTexture);
    // The timer's retries fail for a while; a display counter would drift with each of them.
    device->InjectLoss(3);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(graphics_->Reset(false));
    device->InjectResetFailures(2);
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(graphics_->Reset(false));
    EXPECT_FALSE(gpu::Device::CursorShown());
    EXPECT_EQ(0, graphics_->ready);
    // Back to the window (the test stays windowed), this time with a device that resets.
    EXPECT_TRUE(graphics_->Reset(true));
    EXPECT_EQ(1, graphics_->ready);
    EXPECT_TRUE(gpu::Device::CursorShown());
    ASSERT_NE(nullptr, graphics_->mainTexture);
    EXPECT_EQ(kRenderWidth, graphics_->mainTexture->Width());
    EXPECT_EQ(kRenderHeight, graphics_->mainTexture->Height());
    for (int k = 0; k < kSubTargets; ++k) ASSERT_NE(nullptr, graphics_->subSurfaces[k]);
    ASSERT_NE(nullptr, graphics_->shadowTexture);
    EXPECT_EQ(gpu::TextureFormat::R32F, graphics_->shadowTexture->Format());
    // 32 is the ShadowMapSize set in SetUp.
    EXPECT_EQ(32, graphics_->shadowTexture->Width());
    EXPECT_EQ(kReductionSize, graphics_->reductionTextures[3]->Width());
    ASSERT_NE(nullptr, graphics_->lockableTexture);
    // A loss reported by Present recovers by itself, with ready staying 1.
    device->InjectPresentLoss(1);
    graphics_->Present();
    EXPECT_EQ(1, graphics_->ready);
    EXPECT_NE(nullptr, graphics_->mainSurface);
    EXPECT_EQ(graphics_->mainSurface, device->GetRenderTarget(0));
    // Lost again at the test: targets stay released, drawing does nothing and does not crash.
    device->InjectPresentLoss(1);
    // The first fault makes Present notice a loss; this one makes its own recovery fail too, so
    // the targets stay null until the explicit Reset below.
    device->InjectLoss(1);
    graphics_->Present();
    EXPECT_EQ(nullptr, graphics_->mainSurface);
    graphics_->FillRect(0, 0, 4, 4, 0xffffffff);
    graphics_->DrawAscii(0, 0, 32, 0xffffffff, "A");
    EXPECT_TRUE(graphics_->Reset(false));
    // Without shaders there are no reduction targets, atlas or lockable texture.
    config_->Shader = 0;
    // The shader setting takes effect on the targets when they are rebuilt, so a reset has to
    // follow the change.
    EXPECT_TRUE(graphics_->Reset(false));
    EXPECT_EQ(nullptr, graphics_->reductionTextures[0]);
    EXPECT_EQ(nullptr, graphics_->shadowTexture);
    EXPECT_EQ(nullptr, graphics_->lockableTexture);
    EXPECT_EQ(nullptr, graphics_->currentShader);
}

// Two-byte codes (lead byte first) as a glyph-list or text string.
std::string Codes(std::initializer_list<uint16_t> codes) {
    std::string s;
    for (uint16_t c : codes) {
        s += static_cast<char>(c >> 8);
        s += static_cast<char>(c & 0xff);
    }
    return s;
}

// Codes rising from 0x8140, skipping trail bytes that end lines.
std::vector<uint16_t> RisingCodes(size_t n) {
    std::vector<uint16_t> codes;
    // Trail bytes below 0x40 include the line feed and carriage return, which would break up the
    // list's lines. That leaves 192 codes for each lead byte: 0x81ff is followed by 0x8240.
    for (uint32_t c = 0x8140; codes.size() < n; ++c) {
        if ((c & 0xff) < 0x40)
            continue;
        codes.push_back(static_cast<uint16_t>(c));
    }
    return codes;
}

// Builds a list file with a comment line, an empty line and then kGlyphsPerRow codes per line.
// Neither of the first two may count as glyphs.
std::string GlyphListText(const std::vector<uint16_t>& codes) {
    std::string text = "# glyphs\r\n\r\n";
    for (size_t i = 0; i < codes.size(); ++i) {
        text += static_cast<char>(codes[i] >> 8);
        text += static_cast<char>(codes[i] & 0xff);
        // Both conditions share one line end, so a full last row does not get an empty line after
        // it.
        if (i % kGlyphsPerRow == kGlyphsPerRow - 1 || i + 1 == codes.size())
            text += "\r\n";
    }
    return text;
}

TEST_F(GraphicsTest, GlyphListMapsCodesToPagesAndIsBoundedByThePageSlots) {
    // A hundred codes more than the page slots can hold, so the list runs past the limit.
    std::vector<uint16_t> codes = RisingCodes(kMaxGlyphs + 100);
    PackWriter w;
    // A short line in the middle: its line end adds no codes. A commented line adds none either.
    std::string text = GlyphListText(std::vector<uint16_t>(codes.begin(), codes.begin() + 21)) +
                       Codes({codes[21]}) + "\r\n#" + Codes({0xe040}) + "\r\n" +
                       GlyphListText(std::vector<uint16_t>(codes.begin() + 22, codes.end()));
    ASSERT_TRUE(w.Add("System\\Font\\Fontlist.txt", text));
    MountedPacks pack;
    ASSERT_TRUE(pack.Mount(w));
    graphics_->LoadFontList();
    EXPECT_EQ(kMaxGlyphs, graphics_->glyphCount);
    EXPECT_EQ(48, graphics_->glyphWidth);
    EXPECT_EQ(21, graphics_->glyphsPerRow);
    EXPECT_EQ(21, graphics_->rowsPerPage);
    EXPECT_EQ(0, graphics_->FindGlyph(codes[0]));
    EXPECT_EQ(20, graphics_->FindGlyph(codes[20]));
    EXPECT_EQ(21, graphics_->FindGlyph(codes[21]));
    // A glyph's index counts the codes read, not rows times 21; counting the short row as full
    // would give 42 here.
    EXPECT_EQ(22, graphics_->FindGlyph(codes[22]));  // right after the short line's one code
    EXPECT_EQ(-1, graphics_->FindGlyph(0xe040));     // commented out
    // The last index that fits: 32 pages of 21 x 21 cells make 14112 glyphs, numbered 0 to 14111.
    EXPECT_EQ(kMaxGlyphs - 1, graphics_->FindGlyph(codes[kMaxGlyphs - 1]));
    EXPECT_EQ(-1, graphics_->FindGlyph(codes[kMaxGlyphs]));  // beyond the 32 page slots
}

TEST_F(GraphicsTest, MissingGlyphListLeavesDrawTextInert) {
    MountedPacks pack;
    PackWriter w;
    ASSERT_TRUE(pack.Mount(w));
    // Set by hand because no device is started. With ready at 0, a DrawText that returned for that
    // reason would pass as well, and the missing list would not be tested.
    graphics_->ready = 1;
    graphics_->LoadFontList();
    EXPECT_EQ(nullptr, graphics_->glyphList);
    graphics_->DrawText(Codes({0x8140}).c_str(), 0, 0, 0xffffffff, 0, 0);
    EXPECT_EQ(0, graphics_->textWidth);
}

TEST_F(GraphicsTest, TextureFilesLoadAsDdsAndFailuresEmptyTheSlot) {
    gpu::DdsImage image;
    image.width = 2;
    image.height = 2;
    image.pixels = {0xff000000, 0xff112233, 0xff445566, 0xff000000};
    std::vector<uint8_t> dds;
    ASSERT_TRUE(gpu::WriteDds(image, gpu::DdsEncoding::A8R8G8B8, dds));
    PackWriter w;
    ASSERT_TRUE(w.Add("System\\Bar.dds", std::string(dds.begin(), dds.end())));
    MountedPacks pack;
    ASSERT_TRUE(pack.Mount(w));
    gpu::Texture* slot = nullptr;
    // The pack holds only Bar.dds, so asking for the .png name shows that the extension is
    // replaced. The last argument is the colour key: texels equal to 0xff000000 become 0, fully
    // transparent.
    graphics_->LoadTextureFile("System\\Bar.png", &slot, 0xff000000);
    ASSERT_NE(nullptr, slot);
    const uint32_t* t = reinterpret_cast<const uint32_t*>(slot->Pixels());
    EXPECT_EQ(0u, t[0]);  // colour key
    EXPECT_EQ(0xff112233u, t[1]);
    // A failed load must empty the slot, so that the texture from the load before is not taken for
    // the new one.
    graphics_->LoadTextureFile("System\\Missing.png", &slot, 0);
    EXPECT_EQ(nullptr, slot);
    // Fills the slot again, so the next call has something to clear.
    graphics_->LoadTextureFile("System\\Bar.png", &slot, 0);
    ASSERT_NE(nullptr, slot);
    graphics_->LoadTextureFile("System\\Bar", &slot, 0);  // no extension: nothing loaded
    EXPECT_EQ(nullptr, slot);
}

TEST_F(GraphicsTest, DrawTextDrawsGlyphCellsWithItsPenRules) {
    START_DEVICE();
    // Page 0: every cell a colour of its own; page 1 has no texture.
    std::vector<uint16_t> codes = RisingCodes(kGlyphsPerPage + 5);
    PackWriter w;
    ASSERT_TRUE(w.Add("System\\Font\\Fontlist.txt", GlyphListText(codes)));
    MountedPacks pack;
    ASSERT_TRUE(pack.Mount(w));
    graphics_->LoadFontList();
    ASSERT_EQ(static_cast<int>(codes.size()), graphics_->glyphCount);
    // Gives each cell its own colour from its index: glyph 22 gets 0x16426e + 0x204060 = 0x3682ce.
    // From glyph 222 on the sum passes 24 bits, but alpha is set in full, so the cells stay
    // opaque.
    auto cellColor = [](int g) { return 0xff000000u | static_cast<uint32_t>(g * 0x010305 + 0x204060); };
    gpu::Texture* page = Solid(1024, 1024, 0);
    uint32_t* texels = reinterpret_cast<uint32_t*>(page->Pixels());
    // Cells run left to right, then down, kGlyphsPerRow to a row: glyph 22 is in row 1, column 1,
    // one cell in from the left and the top.
    for (int g = 0; g < kGlyphsPerPage; ++g)
        for (int y = 0; y < kGlyphCell; ++y)
            for (int x = 0; x < kGlyphCell; ++x)
                texels[(g / kGlyphsPerRow * kGlyphCell + y) * 1024 + g % kGlyphsPerRow * kGlyphCell + x] =
                    cellColor(g);
    page->Changed();
    graphics_->fontPages[0] = page;
    struct Case {
        std::string text;
        // The expected textWidth and textHeight. A drawn glyph moves the pen by 38, so two make
        // 76; the letters AB between two codes add nothing. A code whose page has no texture still
        // advances, which puts the next glyph at x 38. A line break starts the width again, and
        // the height becomes 48.
        int width, height;
        // Probes stay inside the 64 x 36 target. The second line of the line-break case starts
        // below it, so only its first line is probed.
        std::vector<std::pair<int, int>> probes;  // (x, glyph index) at y 20
    } cases[] = {
        {Codes({codes[0]}) + "AB" + Codes({codes[22]}), 76, 0, {{20, 0}, {50, 22}}},
        {Codes({0xe040}) + Codes({codes[5]}), 38, 0, {{20, 5}}},           // unknown code: no advance
        {Codes({codes[kGlyphsPerPage + 1], codes[3]}), 76, 0, {{50, 3}}},  // page without texture
        {Codes({codes[1]}) + "\n" + Codes({codes[2]}), 38, 48, {{20, 1}}},
        {"", 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        ClearMain(0xff000000);
        graphics_->device->SetRenderTarget(0, graphics_->mainSurface);
        // Opaque blending writes the texel itself, so the probes can be compared for equality.
        graphics_->DrawText(c.text.c_str(), 0, 0, 0xffffffff, kBlendOpaque, 0);
        EXPECT_EQ(c.width, graphics_->textWidth);
        EXPECT_EQ(c.height, graphics_->textHeight);
        for (const auto& probe : c.probes)
            EXPECT_EQ(cellColor(probe.second), Pixel(graphics_->mainSurface, probe.first, 20));
    }
    // A lone lead byte ends the text: the bytes after its terminator are never read.
    std::string cut = Codes({codes[0]}) + std::string(1, '\x81') + std::string(1, '\0') +
                      std::string(1, static_cast<char>(codes[1] & 0xff)) + Codes({codes[2]});
    // The string holds a known glyph, 0x81, a zero byte and then more text. A reader that took the
    // zero as a trail byte would run on to the last code and report 76 instead of 38.
    graphics_->DrawText(cut.c_str(), 0, 0, 0xffffffff, kBlendOpaque, 0);
    EXPECT_EQ(38, graphics_->textWidth);
    // Backdrop: the full-width space is skipped, every other code gets the backdrop cell.
    gpu::Texture* baseUI = Solid(1024, 1024, 0);
    uint32_t* ui = reinterpret_cast<uint32_t*>(baseUI->Pixels());
    // Only the backdrop cell of the atlas is white; the rest is transparent, so a wrong source
    // rectangle would leave the target black.
    for (int y = kBackdropCellY; y < kBackdropCellY + kBackdropCell; ++y)
        for (int x = 0; x < kBackdropCell; ++x) ui[y * 1024 + x] = 0xffffffff;
    baseUI->Changed();
    graphics_->uiAtlas = baseUI;
    ClearMain(0xff000000);
    // Code 0x9999 is not in the list, so no glyph covers its backdrop. The two codes together
    // advance the pen once.
    graphics_->DrawText((Codes({kFullWidthSpace}) + Codes({0x9999})).c_str(), 8, 8, 0xff204080, kBlendAlpha,
                        1);
    EXPECT_EQ(38, graphics_->textWidth);
    // Alpha 0xff reduced to 0x80: half of the colour over black.
    uint32_t got = Pixel(graphics_->mainSurface, 4, 4);
    EXPECT_NEAR(0x20 / 2, Channel(got, 16), 1);
    EXPECT_NEAR(0x40 / 2, Channel(got, 8), 1);
    EXPECT_NEAR(0x80 / 2, Channel(got, 0), 1);
    // These textures belong to the fixture, so the slots give them up before graphics_ is dropped.
    graphics_->uiAtlas = nullptr;
    graphics_->fontPages[0] = nullptr;
}

TEST_F(GraphicsTest, DrawAsciiPlacesCellsOnItsPen) {
    START_DEVICE();
    // A character's place in this string is the number of its cell in the font: A is 10, a is 49.
    // The comma is not in it.
    const char chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ+-*/=:!?#%& .abcdefghijklmnopqrstuvwxyz\\()";
    // The array is handed to graphics_ and the test keeps no owner for it. sizeof counts the
    // terminator, so it is copied too.
    graphics_->asciiChars = new char[sizeof chars];
    memcpy(graphics_->asciiChars, chars, sizeof chars);
    // Each cell opaque only in its left half, coloured by its index.
    gpu::Texture* font = Solid(512, 256, 0);
    uint32_t* texels = reinterpret_cast<uint32_t*>(font->Pixels());
    auto color = [](int i) { return 0xff000000u | static_cast<uint32_t>(i * 3 + 10) << 16 | 0x8080; };
    // One cell for each of the 78 characters, 16 to a row of 32 x 32 cells: a, number 49, is in
    // row 3, column 1. The highest red value is 77 * 3 + 10 = 241, so it stays within its byte.
    for (int i = 0; i < 78; ++i)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 16; ++x) texels[(i / 16 * 32 + y) * 512 + i % 16 * 32 + x] = color(i);
    font->Changed();
    graphics_->asciiFont = font;
    ClearMain(0xff000000);
    graphics_->DrawAscii(0, 0, 32, 0xffffffff, "ABC");
    EXPECT_EQ(color(10), Pixel(graphics_->mainSurface, 4, 4));
    // The pen moves by half the cell size, 16 for size 32, so B starts at x 16 and C at x 32.
    EXPECT_EQ(color(11), Pixel(graphics_->mainSurface, 20, 4));
    EXPECT_EQ(color(12), Pixel(graphics_->mainSurface, 36, 4));
    ClearMain(0xff000000);
    // A real line feed and the two characters backslash and n both break the line. The backslash
    // has a cell of its own in the font, so without that rule it would be drawn. At size 16 the
    // lines start at y 0, 16 and 32.
    graphics_->DrawAscii(0, 0, 16, 0xffffffff, "A\nB\\nC");
    EXPECT_EQ(color(10), Pixel(graphics_->mainSurface, 2, 2));
    EXPECT_EQ(color(11), Pixel(graphics_->mainSurface, 2, 18));
    EXPECT_EQ(color(12), Pixel(graphics_->mainSurface, 2, 34 - 2));
    ClearMain(0xff000000);
    graphics_->DrawAscii(0, 0, 32, 0xffffffff, "a,b");
    EXPECT_EQ(color(49), Pixel(graphics_->mainSurface, 4, 4));
    // The comma has no cell and takes no room, so b follows a directly at x 16.
    EXPECT_EQ(color(50), Pixel(graphics_->mainSurface, 20, 4));
    graphics_->asciiFont = nullptr;
}

}  // namespace
