// Mesh drawing through the stage's passes, as pixels under Xvfb (skipped without a
// display): Lambert against toon shading, cascaded shadows on a plane, the shadow term in
// the second colour output, the mirror pass, the glow pass with HDR, and the
// fixed-function path with light and fog, material textures minified through their mip chain.
// Also the bounded reading of material tags.
#include <gtest/gtest.h>

#include <cstring>

#include "MountedPacks.h"
#include "SceneHarness.h"
#include "engine/model/MeshTags.h"
#include "engine/model/ModelTextureCache.h"
#include "platform/gpu/DdsFormat.h"
#include "platform/gpu/DdsWriter.h"
#include "platform/gpu/FixedFunction.h"

namespace {

using harness::Box;
using harness::Red;

const float kWhite[4] = {1, 1, 1, 1};

std::unique_ptr<C3DModel> Model(C3DModel* m) {
    return std::unique_ptr<C3DModel>(m);
}

// Boxes of the harness have ambient 0.25; the tests light them with diffuse 0.6.
C3DModel* Lit(C3DModel* m) {
    m->materials[0].diffuse = 0.6f;
    return m;
}

TEST(MeshTagsTest, TagsStayInsideTheNameField) {
    struct Case {
        const char* name;
        bool alpha;
        uint32_t ref;
    } cases[] = {
        {"leaf[alpha]0x80", true, 0x80},
        {"leaf[alpha]0xc", true, 0x0c},
        {"leaf[alpha]", true, 0},
        {"[alpha]0xzz", true, 0},
        {"plain", false, 0},
        {"[alpha]0xFf[glow]", true, 0xff},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HasMeshTag(c.name, "[alpha]"), c.alpha) << c.name;
        EXPECT_EQ(MeshTagAlphaRef(c.name), c.ref) << c.name;
    }
    // A full 48-byte name without a terminator, followed by bytes that would complete a tag
    // and its digits.
    char record[kM3dNameSize + 16];
    memset(record, 'x', sizeof(record));
    memcpy(record + kM3dNameSize - 7, "[alpha]", 7);
    memcpy(record + kM3dNameSize, "0x7f[glow]", 10);
    EXPECT_TRUE(HasMeshTag(record, "[alpha]"));
    EXPECT_EQ(MeshTagAlphaRef(record), 0u);
    EXPECT_FALSE(HasMeshTag(record, "[glow]"));
    memcpy(record + kM3dNameSize - 4, "[glo", 4);
    EXPECT_FALSE(HasMeshTag(record, "[glow]"));
}

TEST(MeshDrawTest, LambertFollowsTheAngleAndToonHasTwoBands) {
    START_STAGE(stage, 1, 0, 0);
    Graphics* g = stage.g();
    auto box = Model(Lit(Box({0, 0, 0}, {1, 1, 1}, "body", kWhite)));
    // -L . n: top 0.85, front 0.45, right 0.27 (under the toon threshold of 0.3).
    stage.SetLight({-0.27f, -0.85f, 0.45f});
    gpu::Vector3 eye = {2.5f, 3, -3.5f};
    int top[2], front[2], right[2];
    BaseShader* shaders[2] = {g->lambertShader, g->toonShader};
    for (int i = 0; i < 2; ++i) {
        stage.SetUpFrame(eye, {0, 0, 0}, {});
        stage.BeginScene(g->subSurfaces[0]);
        g->currentShader = shaders[i];
        box->Draw(gpu::Matrix::Identity(), -1, 1.0f);
        std::vector<uint32_t> px = stage.Read(g->subSurfaces[0]);
        top[i] = Red(stage.At(px, {0, 1, 0}));
        front[i] = Red(stage.At(px, {0, 0, -1}));
        right[i] = Red(stage.At(px, {1, 0, 0}));
    }
    // Lambert: 0.25 + 0.6 * cos.
    EXPECT_NEAR(top[0], 255 * (0.25 + 0.6 * 0.85), 4);
    EXPECT_NEAR(front[0], 255 * (0.25 + 0.6 * 0.45), 4);
    EXPECT_NEAR(right[0], 255 * (0.25 + 0.6 * 0.27), 4);
    // Toon: full light above the threshold, the shade band (0.45) below it.
    EXPECT_NEAR(top[1], 255 * 0.85, 4);
    EXPECT_NEAR(front[1], 255 * 0.85, 4);
    EXPECT_NEAR(right[1], 255 * (0.25 + 0.6 * 0.45), 4);
}

class CascadeShadowTest : public ::testing::TestWithParam<int> {};

TEST_P(CascadeShadowTest, BoxDarkensThePlaneWhereItsShadowFalls) {
    START_STAGE(stage, 1, GetParam(), 0);
    Graphics* g = stage.g();
    auto plane = Model(Lit(Box({0, -0.01f, 0}, {10, 0.01f, 10}, "ground", kWhite, true)));
    auto box = Model(Box({0, 1.5f, 0}, {0.5f, 0.5f, 0.5f}, "box", kWhite));
    // The box's shadow falls toward the camera, around (0.45, 0, -0.9).
    stage.SetLight({0.3f, -1, -0.6f});
    gpu::Vector3 eye = {0, 5, -6};
    const gpu::Vector3 shadowed = {0.45f, 0, -0.9f}, lit = {-2.5f, 0, -1.5f};
    int values[2][2];
    for (int withCaster = 0; withCaster < 2; ++withCaster) {
        std::vector<C3DModel*> casters = {plane.get()};
        if (withCaster)
            casters.push_back(box.get());
        stage.SetUpFrame(eye, {0, 0, 0}, casters);
        EXPECT_EQ(g->cascadeCount, GetParam());
        stage.BeginScene(g->subSurfaces[0]);
        plane->Draw(gpu::Matrix::Identity(), -1, 1.0f);
        std::vector<uint32_t> px = stage.Read(g->subSurfaces[0]);
        values[withCaster][0] = Red(stage.At(px, shadowed));
        values[withCaster][1] = Red(stage.At(px, lit));
    }
    const int litValue = static_cast<int>(255 * (0.25 + 0.6 * 1 / std::sqrt(1 + 0.09 + 0.36)));
    EXPECT_NEAR(values[0][0], litValue, 6);
    EXPECT_NEAR(values[0][1], litValue, 6);
    EXPECT_NEAR(values[1][0], static_cast<int>(255 * 0.25), 6);
    EXPECT_NEAR(values[1][1], litValue, 6);
}

INSTANTIATE_TEST_SUITE_P(Cascades, CascadeShadowTest, ::testing::Values(1, 2, 4));

TEST(MeshDrawTest, SecondTargetTakesTheShadowTermInColourOne) {
    START_STAGE(stage, 1, 1, 0);
    Graphics* g = stage.g();
    auto plane = Model(Lit(Box({0, -0.01f, 0}, {10, 0.01f, 10}, "ground", kWhite, true)));
    auto box = Model(Lit(Box({0, 1.5f, 0}, {0.5f, 0.5f, 0.5f}, "box", kWhite)));
    stage.SetLight({0.3f, -1, -0.6f});
    stage.SetUpFrame({0, 5, -6}, {0, 0, 0}, {plane.get(), box.get()});
    stage.BeginScene(g->subSurfaces[0]);
    g->device->SetRenderTarget(1, g->subSurfaces[4]);
    // Both targets start black: every value in colour 1 comes from the pass.
    g->device->Clear(gpu::kClearTarget | gpu::kClearZBuffer, 0xff000000u, 1, 0);
    g->secondTarget = 1;
    plane->Draw(gpu::Matrix::Identity(), -1, 1.0f);
    g->secondTarget = 0;
    g->device->SetRenderTarget(1, nullptr);
    std::vector<uint32_t> scene = stage.Read(g->subSurfaces[0]), term = stage.Read(g->subSurfaces[4]);
    const int litValue = static_cast<int>(255 * (0.25 + 0.6 * 1 / std::sqrt(1 + 0.09 + 0.36)));
    const gpu::Vector3 shadowed = {0.45f, 0, -0.9f}, lit = {-2.5f, 0, -1.5f};
    // Colour 0 stays unshadowed; colour 1 is black in the shadow and white outside it.
    EXPECT_NEAR(Red(stage.At(scene, shadowed)), litValue, 6);
    EXPECT_EQ(Red(stage.At(term, shadowed)), 0);
    EXPECT_EQ(Red(stage.At(term, lit)), 255);
}

TEST(MeshDrawTest, MirrorPassReflectsAboutTheMirrorHeight) {
    START_STAGE(stage, 1, 0, 0);
    Graphics* g = stage.g();
    auto box = Model(Lit(Box({0, 2, 0}, {0.5f, 0.5f, 0.5f}, "box", kWhite)));
    stage.SetLight({0, 0, 1});
    stage.SetUpFrame({0, 0.5f, -8}, {0, 0, 0}, {});
    stage.BeginScene(g->subSurfaces[1]);
    g->currentShader = g->toonShader;
    g->mirrorTransform = 1;
    g->mirrorHeight = 0.5f;
    box->Draw(gpu::Matrix::Identity(), -1, 1.0f);
    g->mirrorTransform = 0;
    EXPECT_EQ(g->device->States().cull, gpu::CullMode::CCW);
    std::vector<uint32_t> px = stage.Read(g->subSurfaces[1]);
    // y = 2 reflects about 0.5 to -1; the front face (toward the camera) stays in front.
    EXPECT_NEAR(Red(stage.At(px, {0, -1, -0.5f})), 255 * (0.25 + 0.6), 4);
    EXPECT_EQ(Red(stage.At(px, {0, 2, -0.5f})), 0);
}

TEST(MeshDrawTest, GlowPassDrawsOnlyGlowEffectMaterialsWithHdr) {
    START_STAGE(stage, 1, 0, 1);
    Graphics* g = stage.g();
    auto glow = Model(Box({-1.5f, 0, 0}, {0.5f, 0.5f, 0.5f}, "orb[glow][effect]add", kWhite));
    auto plain = Model(Box({1.5f, 0, 0}, {0.5f, 0.5f, 0.5f}, "rock", kWhite));
    stage.SetLight({0, 0, 1});
    stage.SetUpFrame({0, 0, -8}, {0, 0, 0}, {});
    struct Case {
        int glowPass, effectPass;
        bool glowDrawn, plainDrawn;
    } cases[] = {{1, 1, true, false}, {0, 0, false, true}, {1, 0, false, false}};
    for (const Case& c : cases) {
        stage.BeginScene(g->subSurfaces[1]);
        g->currentShader = g->noLightExShader;
        g->glowPass = c.glowPass;
        g->effectPass = c.effectPass;
        glow->Draw(gpu::Matrix::Identity(), -1, 1.0f);
        plain->Draw(gpu::Matrix::Identity(), -1, 1.0f);
        g->glowPass = g->effectPass = 0;
        std::vector<uint32_t> px = stage.Read(g->subSurfaces[1]);
        // The HDR passes write half range: white becomes about 127.
        EXPECT_NEAR(Red(stage.At(px, {-1.5f, 0, -0.5f})), c.glowDrawn ? 127 : 0, 2) << c.glowPass;
        EXPECT_NEAR(Red(stage.At(px, {1.5f, 0, -0.5f})), c.plainDrawn ? 127 : 0, 2) << c.glowPass;
    }
}

TEST(MeshDrawTest, FixedFunctionPathDrawsWithLightAndFog) {
    START_STAGE(stage, 0, 0, 0);
    Graphics* g = stage.g();
    auto nearBox = Model(Box({0, 0, 0}, {1, 1, 1}, "near", kWhite));
    const gpu::Vector3 eye = {2.5f, 3, -3.5f};
    // 25 units down the line of sight and aside of the near box: beyond the fog's end.
    const gpu::Vector3 farCentre = eye + gpu::Normalize(-eye) * 25 + gpu::Vector3{7, 0, 0};
    auto farBox = Model(Box(farCentre, {3, 3, 3}, "far", kWhite));
    stage.SetUpFrame(eye, {0, 0, 0}, {});
    gpu::FixedFunction& ff = gpu::FixedFunction::Shared();
    ff.Reset();
    ff.view = g->view;
    ff.projection = g->projection;
    ff.light = {{0, -1, 0}, {1, 1, 1, 1}, {0.6f, 0.6f, 0.6f, 1}, true};
    ff.fog = {true, 0xffff0000u, 8, 16};
    stage.BeginScene(g->subSurfaces[0]);
    nearBox->Draw(gpu::Matrix::Identity(), -1, 1.0f);
    farBox->Draw(gpu::Matrix::Identity(), -1, 1.0f);
    ff.Reset();
    std::vector<uint32_t> px = stage.Read(g->subSurfaces[0]);
    // Top: ambient 0.6 * 0.25 plus diffuse 1; the front face gets the ambient only.
    EXPECT_EQ(Red(stage.At(px, {0, 1, 0})), 255);
    EXPECT_EQ(harness::Green(stage.At(px, {0, 1, 0})), 255);
    EXPECT_NEAR(Red(stage.At(px, {0, 0, -1})), 255 * 0.15, 3);
    EXPECT_NEAR(harness::Green(stage.At(px, {0, 0, -1})), 255 * 0.15, 3);
    // The far box lies beyond the fog's end: all fog colour.
    uint32_t far = stage.At(px, farCentre);
    EXPECT_EQ(Red(far), 255);
    EXPECT_EQ(harness::Green(far), 0);
}

// A DDS of a 256 x 256 black and white checker of one-texel squares, followed by the given
// lower levels, each of one colour.
std::string CheckerFile(const std::vector<uint32_t>& lowerLevels) {
    const int side = 256;
    std::vector<uint8_t> file;
    for (size_t level = 0; level <= lowerLevels.size(); ++level) {
        gpu::DdsImage image;
        image.width = image.height = side >> level;
        image.pixels.resize(static_cast<size_t>(image.width) * image.height);
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                image.pixels[static_cast<size_t>(y) * image.width + x] = level > 0 ? lowerLevels[level - 1]
                                                                         : ((x + y) & 1) ? 0xffffffffu
                                                                                         : 0xff000000u;
            }
        }
        std::vector<uint8_t> one;
        EXPECT_TRUE(gpu::WriteDds(image, gpu::DdsEncoding::A8R8G8B8, one));
        if (level == 0)
            file = one;
        else
            file.insert(file.end(), one.begin() + gpu::kDdsFileHeaderBytes, one.end());
    }
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    uint32_t flags = file[8] | file[9] << 8 | file[10] << 16 | uint32_t(file[11]) << 24;
    put(8, flags | gpu::kDdsdMipMapCount);
    put(28, static_cast<uint32_t>(lowerLevels.size() + 1));
    return std::string(file.begin(), file.end());
}

// A model texture far away is drawn from the lower levels of its chain: those the file lacks are
// made from the last one it holds (a checker of level 0 averages to grey, a file's own red
// level 1 stays red below), and without a mip filter level 0 shows through.
TEST(MeshDrawTest, MaterialTexturesMinifyThroughTheirFullMipChain) {
    START_STAGE(stage, 1, 0, 0);
    Graphics* g = stage.g();
    PackWriter writer;
    writer.Add("Test\\Checker.dds", CheckerFile({}));
    writer.Add("Test\\CheckerRed.dds", CheckerFile({0xffff0000u}));
    MountedPacks packs;
    ASSERT_TRUE(packs.Mount(writer));
    stage.SetLight({0, -1, 0});
    const float lit = 255 * (0.25f + 0.6f);  // a white texel, straight under the light
    struct Row {
        const char* key;
        gpu::TextureFilter mip;
        const char* expected;  // "grey", "red", or "checker" (black or white)
    } rows[] = {
        {"TEST\\CHECKER.DDS", gpu::TextureFilter::Linear, "grey"},
        {"TEST\\CHECKER.DDS", gpu::TextureFilter::Point, "grey"},
        {"TEST\\CHECKER.DDS", gpu::TextureFilter::None, "checker"},
        {"TEST\\CHECKERRED.DDS", gpu::TextureFilter::Linear, "red"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.key) + " mip filter " + std::to_string(static_cast<int>(row.mip)));
        // A 2 x 2 plane about 18 units away covers a few pixels of the 64 x 64 picture.
        auto plane = Model(Lit(Box({0, 0, 0}, {1, 1, 1}, "floor", kWhite, true)));
        C3DMaterial& m = plane->materials[0];
        m.cacheIndex = ModelTextureCache::Bind(row.key, &m.texture);
        ASSERT_NE(m.texture, nullptr);
        stage.SetUpFrame({0, 16, -8}, {0, 0, 0}, {});
        stage.BeginScene(g->subSurfaces[0]);
        gpu::SamplerStates& sampler = g->device->Sampler(0);
        // Point sampling inside a level: only a lower level can give the checker's average.
        sampler.minFilter = sampler.magFilter = gpu::TextureFilter::Point;
        sampler.mipFilter = row.mip;
        plane->Draw(gpu::Matrix::Identity(), -1, 1.0f);
        sampler.mipFilter = gpu::TextureFilter::None;
        sampler.minFilter = sampler.magFilter = gpu::TextureFilter::Linear;
        uint32_t c = stage.At(stage.Read(g->subSurfaces[0]), {0, 0, 0});
        int r = harness::Red(c), gr = harness::Green(c), b = harness::Blue(c);
        std::string expected = row.expected;
        if (expected == "grey") {
            EXPECT_NEAR(r, lit / 2, 12) << std::hex << c;
            EXPECT_NEAR(gr, r, 4) << std::hex << c;
            EXPECT_NEAR(b, r, 4) << std::hex << c;
        } else if (expected == "red") {
            EXPECT_NEAR(r, lit, 6) << std::hex << c;
            EXPECT_LT(gr + b, 10) << std::hex << c;
        } else {
            EXPECT_TRUE(r < lit / 3 || r > lit * 2 / 3) << std::hex << c;
        }
    }
}

}  // namespace
