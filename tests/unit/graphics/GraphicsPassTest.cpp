// The 3D helpers of Graphics under Xvfb (skipped without a display): a screen pass of the
// current post effect is texel-exact and gets the texel size, and a world quad shows the
// top-left 256 x 256 texels of its texture in the camera's picture.
#include <gtest/gtest.h>

#include "SceneHarness.h"
#include "platform/gpu/FixedFunction.h"

namespace {

const char* kPassThrough = R"(parameter float fTU
parameter float fTV
fragment
in vec4 vColor;
in vec2 vTexCoord;
void PixelMain() {
    vec4 c = texture(tex0, vTexCoord);
    // Blue shows the texel size the pass received (1/4 gives 64).
    oColor0 = vec4(c.rg, fTU, 1.0);
}
end
technique Render
pass 0
)";

std::unique_ptr<gpu::Texture> Pattern(int w, int h, uint32_t (*color)(int, int)) {
    std::unique_ptr<gpu::Texture> t(new gpu::Texture(w, h, gpu::TextureFormat::A8R8G8B8, false));
    uint32_t* p = reinterpret_cast<uint32_t*>(t->Pixels());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p[y * w + x] = color(x, y);
    t->Changed();
    return t;
}

TEST(GraphicsPassTest, ScreenPassIsTexelExact) {
    START_STAGE(stage, 1, 0, 0, {{"Blur", kPassThrough}});
    Graphics* g = stage.g();
    auto checker =
        Pattern(4, 4, [](int x, int y) -> uint32_t { return 0xff000000u | (x * 60) << 16 | (y * 60) << 8; });
    g->device->SetRenderTarget(0, g->subSurfaces[3]);
    g->device->Clear(gpu::kClearTarget, 0xff000000u, 1, 0);
    g->currentShader = g->blurShader;
    ASSERT_NE(g->blurShader->effect, nullptr) << stage.Log();
    g->device->Sampler(0).minFilter = gpu::TextureFilter::Point;
    g->DrawScreenPass(4, 4, checker.get());
    EXPECT_EQ(g->blendMode, kBlendOpaque);
    EXPECT_EQ(g->device->Sampler(0).minFilter, gpu::TextureFilter::Point);
    std::vector<uint32_t> px = stage.Read(g->subSurfaces[3]);
    // Every texel lands on its pixel, the top row and left column included; nothing right of
    // or below the pass.
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            uint32_t expected = x < 4 && y < 4 ? (0xff000040u | (x * 60) << 16 | (y * 60) << 8) : 0xff000000u;
            EXPECT_EQ(px[y * harness::kSize + x], expected) << x << "," << y;
        }
    }
    // A pass over the whole target reaches all four edges.
    auto flat = Pattern(harness::kSize, harness::kSize, [](int, int) -> uint32_t { return 0xffc08000u; });
    g->DrawScreenPass(harness::kSize, harness::kSize, flat.get());
    px = stage.Read(g->subSurfaces[3]);
    const int last = harness::kSize - 1;
    for (int i = 0; i < harness::kSize; ++i) {
        for (int at : {i, i * harness::kSize, last * harness::kSize + i, i * harness::kSize + last})
            EXPECT_EQ(px[at], 0xffc08004u) << "pixel " << at % harness::kSize << "," << at / harness::kSize;
    }
    // Without shaders nothing is drawn.
    stage.app()->config->Shader = 0;
    g->device->Clear(gpu::kClearTarget, 0xff000000u, 1, 0);
    g->DrawScreenPass(4, 4, checker.get());
    EXPECT_EQ(stage.Read(g->subSurfaces[3])[0], 0xff000000u);
}

TEST(GraphicsPassTest, WorldQuadShowsTheTopLeftTexelsFacingTheCamera) {
    START_STAGE(stage, 0, 0, 0);
    Graphics* g = stage.g();
    // 512 x 256: the quad shows the left half, red on top, green below.
    auto texture = Pattern(512, 256, [](int x, int y) -> uint32_t {
        return x >= 256 ? 0xff0000ffu : y < 128 ? 0xffff0000u : 0xff00ff00u;
    });
    stage.SetUpFrame({0, 0, -5}, {0, 0, 0}, {});
    stage.BeginScene(g->subSurfaces[0]);
    g->device->States().alphaBlend = true;
    // The overlays draw world quads with lighting off (the frame tail's state).
    gpu::FixedFunction::Shared().lighting = false;
    const float centre[3] = {0, 0, 0}, size[3] = {2, 2, 2};
    g->DrawWorldQuad(centre, size, g->targetTranslation, texture.get(), 0xffffffffu);
    gpu::FixedFunction::Shared().Reset();
    std::vector<uint32_t> px = stage.Read(g->subSurfaces[0]);
    EXPECT_EQ(stage.At(px, {-0.5f, 0.5f, 0}), 0xffff0000u);
    EXPECT_EQ(stage.At(px, {0.5f, -0.5f, 0}), 0xff00ff00u);
    EXPECT_EQ(stage.At(px, {0, 1.5f, 0}), 0xff000000u);
    EXPECT_EQ(g->blendMode, kBlendAlpha);
}

}  // namespace
