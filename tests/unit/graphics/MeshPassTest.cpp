// Which pass, shader and blend mode mesh drawing picks, and which meshes level of detail
// culls: probe effects stand in for the scene and shadow files and paint their pass index
// (red) and their file (green), read back under Xvfb (skipped without a display).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SceneHarness.h"

namespace {

using harness::Box;
using harness::Green;
using harness::Red;

const float kWhite[4] = {1, 1, 1, 1};

// Pass i paints red 20 * (i + 1) and the given green; vColor's alpha goes to blue.
std::string Probe(int passes, int green) {
    std::string text = R"(parameter float4x4 matWorld
parameter float4x4 matVP
parameter float4 vColor
parameter float4 vMaterial
parameter float fAlphaThreshold
vertex
vec4 VertexMain() { return mul(mul(inPosition, matWorld), matVP); }
end
fragment
void PixelMain() { oColor0 = vec4(float(IDX + 1) * 20.0 / 255.0, GREEN / 255.0, vColor.a, 1.0); }
end
technique Render
)";
    for (int i = 0; i < passes; ++i)
        text += "pass " + std::to_string(i) + " IDX=" + std::to_string(i) +
                " GREEN=" + std::to_string(green) + ".0\n";
    return text;
}

class MeshPassTest : public ::testing::Test {
protected:
    bool Start(int cascade, int hdr) {
        return stage_.Start(
            1, cascade, hdr,
            {{"Lambert", Probe(10, 100)}, {"Toon", Probe(10, 200)}, {"Shadow", Probe(2, 50)}});
    }
    // Draws a unit box of material name at the origin from (0, 0, -6); returns the centre
    // pixel (0 when nothing was drawn).
    uint32_t Draw(const char* name, BaseShader* shader, int slot = -1, bool noShadow = false,
                  gpu::Texture* texture = nullptr, uint8_t materialIndex = 0) {
        std::unique_ptr<C3DModel> box(Box({0, 0, 0}, {1, 1, 1}, name, kWhite));
        box->meshes[0].noShadow = noShadow;
        box->meshes[0].subsets[0]->material = materialIndex;
        box->materials[0].texture = texture;
        box->materials[0].color[3] = 0.5f;
        stage_.SetUpFrame({0, 0, -6}, {0, 0, 0}, {});
        stage_.BeginScene(stage_.g()->subSurfaces[0]);
        stage_.g()->currentShader = shader;
        // The shadow probe draws through the camera here, not through the light.
        BaseShader* shadow = stage_.g()->shadowShader;
        if (shader == shadow && shadow->effect)
            shadow->effect->SetMatrix(shadow->matVP, stage_.g()->view * stage_.g()->projection);
        box->Draw(gpu::Matrix::Identity(), slot, 1.0f);
        return stage_.Read(stage_.g()->subSurfaces[0])[32 * harness::kSize + 32];
    }
    static int PassOf(uint32_t c) { return (Red(c) + 10) / 20 - 1; }
    harness::Stage stage_;
};

#define START(cascade, hdr)                                    \
    if (!Start(cascade, hdr)) {                                \
        GTEST_SKIP() << "no display or no OpenGL 3.3 context"; \
    }

TEST_F(MeshPassTest, ScenePassFollowsFlagsAndTags) {
    START(1, 0);
    Graphics* g = stage_.g();
    gpu::Texture* white = stage_.app()->texWhite;
    struct Case {
        const char* name;
        int slot;
        bool noShadow;
        int effectPass, mirrorPass, mirrorTransform, secondTarget;
        int pass;  // -1: nothing drawn
        int green;
    } cases[] = {
        {"plain", -1, false, 0, 0, 0, 0, 2, 200},
        {"plain[nodrop]", -1, false, 0, 0, 0, 0, 0, 200},
        {"plain", -1, true, 0, 0, 0, 0, 0, 200},
        {"plain", 0, false, 0, 0, 0, 0, 0, 200},  // a history copy receives no shadow
        {"plain", -1, false, 0, 0, 0, 1, 6, 200},
        {"plain[nodrop]", -1, false, 0, 0, 0, 1, 8, 200},
        {"plain", -1, false, 0, 0, 1, 0, 4, 200},
        {"plain[lambert]", -1, false, 0, 0, 0, 0, 2, 100},
        {"plain", -1, false, 1, 0, 0, 0, -1, 0},
        {"fire[effect]add", -1, false, 1, 0, 0, 0, 0, 200},
        {"fire[effect]", -1, false, 0, 0, 0, 0, -1, 0},
        {"water[mirror]", -1, false, 0, 0, 0, 0, -1, 0},
        {"water[mirror]", -1, false, 0, 1, 0, 0, 2, 200},
        {"plain", -1, false, 0, 1, 0, 0, -1, 0},
    };
    for (const Case& c : cases) {
        g->effectPass = c.effectPass;
        g->mirrorPass = c.mirrorPass;
        g->mirrorTransform = c.mirrorTransform;
        g->secondTarget = c.secondTarget;
        uint32_t px = Draw(c.name, g->toonShader, c.slot, c.noShadow, white);
        g->effectPass = g->mirrorPass = g->mirrorTransform = g->secondTarget = 0;
        std::string what = std::string(c.name) + " case pass " + std::to_string(c.pass);
        if (c.pass < 0) {
            EXPECT_EQ(px & 0xffffffu, 0u) << what;
            continue;
        }
        EXPECT_EQ(PassOf(px), c.pass) << what;
        EXPECT_EQ(Green(px), c.green) << what;
        EXPECT_NEAR(harness::Blue(px), 127, 1) << what;  // material alpha 0.5 times the argument
        EXPECT_EQ(g->device->States().cull, gpu::CullMode::CCW) << what;
        EXPECT_EQ(g->device->States().alphaRef, 0u) << what;
    }
    // A scene shader without colour or material handles draws without them.
    Draw("plain", g->noLightShader, -1, false, white);
    // A material index past the count draws with material 0.
    EXPECT_EQ(PassOf(Draw("plain", g->toonShader, -1, false, white, 7)), 2);
    // The effect pass keeps the blend mode a subset chose until the mesh ends.
    g->blendMode = kBlendOpaque;
    g->effectPass = 1;
    Draw("fire[effect]sub", g->toonShader);
    g->effectPass = 0;
    EXPECT_EQ(g->blendMode, kBlendOpaque);
}

TEST_F(MeshPassTest, HdrTakesTheOddPassesAndSkipsGlowOutsideTheGlowPass) {
    START(0, 1);
    Graphics* g = stage_.g();
    EXPECT_EQ(PassOf(Draw("plain", g->toonShader)), 1);
    EXPECT_EQ(Draw("orb[glow]", g->toonShader) & 0xffffffu, 0u);
    g->mirrorTransform = 1;
    EXPECT_EQ(PassOf(Draw("plain", g->toonShader)), 5);
    g->mirrorTransform = 0;
}

TEST_F(MeshPassTest, ShadowPassPicksTheAlphaPassForTexturedAlphaMaterials) {
    START(1, 0);
    Graphics* g = stage_.g();
    gpu::Texture* white = stage_.app()->texWhite;
    struct Case {
        const char* name;
        gpu::Texture* texture;
        int pass;
    } cases[] = {{"leaf[alpha]0x80", white, 1},
                 {"leaf[alpha]0x80", nullptr, 0},
                 {"plain", white, 0},
                 {"plain[noshadow]", white, -1},
                 {"fire[effect]", white, -1}};
    for (const Case& c : cases) {
        uint32_t px = Draw(c.name, g->shadowShader, -1, false, c.texture);
        if (c.pass < 0) {
            EXPECT_EQ(px & 0xffffffu, 0u) << c.name;
            continue;
        }
        EXPECT_EQ(PassOf(px), c.pass) << c.name;
        EXPECT_EQ(Green(px), 50) << c.name;
        EXPECT_EQ(g->device->States().alphaRef, 0u);
    }
    EXPECT_EQ(Draw("plain", g->shadowShader, -1, true, white) & 0xffffffu, 0u);
}

TEST_F(MeshPassTest, LevelOfDetailCullsByDistanceClass) {
    START(0, 0);
    Graphics* g = stage_.g();
    struct Case {
        int lodClass;
        float z;  // view depth of the box
        bool drawn;
    } cases[] = {{0, 4, true},  {1, 4, true},   {2, 4, false}, {3, 4, true},
                 {0, 18, true}, {1, 18, false}, {2, 18, true}, {3, 18, true}};
    for (const Case& c : cases) {
        std::unique_ptr<C3DModel> box(Box({0, 0, c.z - 10}, {0.5f, 0.5f, 0.5f}, "plain", kWhite));
        box->meshes[0].lodClass = c.lodClass;
        stage_.SetUpFrame({0, 0, -10}, {0, 0, 0}, {});
        g->shadowDistance = 20;  // far from depth 0.85: 17 and more
        stage_.CullingBox();
        stage_.BeginScene(g->subSurfaces[0]);
        g->currentShader = g->toonShader;
        box->Draw(gpu::Matrix::Identity(), -1, 1.0f);
        uint32_t px = stage_.Read(g->subSurfaces[0])[32 * harness::kSize + 32];
        EXPECT_EQ((px & 0xffffffu) != 0, c.drawn) << c.lodClass << " at " << c.z;
    }
    // Outside the box around the frustum: culled whatever the class.
    std::unique_ptr<C3DModel> aside(Box({30, 0, 0}, {0.5f, 0.5f, 0.5f}, "plain", kWhite));
    aside->meshes[0].lodClass = 3;
    stage_.BeginScene(g->subSurfaces[0]);
    // A drawn mesh resets the alpha reference at its end; a culled one leaves this marker.
    const uint32_t kMarker = 123;
    g->device->States().alphaRef = kMarker;
    aside->Draw(gpu::Matrix::Identity(), -1, 1.0f);
    EXPECT_EQ(g->device->States().alphaRef, kMarker) << "the mesh aside was drawn";
    aside->meshes[0].lodClass = 0;  // a mesh without a class is never culled: the marker goes
    aside->Draw(gpu::Matrix::Identity(), -1, 1.0f);
    EXPECT_NE(g->device->States().alphaRef, kMarker);
}

// While the frame asks for clip culling, a mesh wholly beside the clip box in x or y (or
// wholly behind the eye, beside every side at once) is not submitted; one only beyond the far
// plane still is: depth is never tested, so shadow casters between the light and a cascade
// keep drawing.
TEST_F(MeshPassTest, ClipCullingSkipsOnlyMeshesWhollyBesideTheClipBox) {
    START(1, 0);
    Graphics* g = stage_.g();
    struct Case {
        const char* where;
        gpu::Vector3 centre;
        bool submitted;
    } cases[] = {{"inside", {0, 0, 0}, true},
                 {"right", {30, 0, 0}, false},
                 {"left", {-30, 0, 0}, false},
                 {"above", {0, 20, 0}, false},
                 {"across the edge", {2.6f, 0, 0}, true},
                 {"around the eye", {0, 0, -6}, true},
                 {"behind the eye", {0, 0, -20}, false},
                 {"beyond the far plane", {0, 0, 1e5f}, true}};
    for (BaseShader* shader : {g->toonShader, g->shadowShader}) {
        for (const Case& c : cases) {
            std::unique_ptr<C3DModel> box(Box(c.centre, {0.5f, 0.5f, 0.5f}, "plain", kWhite));
            stage_.SetUpFrame({0, 0, -6}, {0, 0, 0}, {});
            stage_.BeginScene(g->subSurfaces[0]);
            g->currentShader = shader;
            g->sceneClip = g->shadowClip = g->view * g->projection;
            if (shader == g->shadowShader && shader->effect)
                shader->effect->SetMatrix(shader->matVP, g->shadowClip);
            for (bool culling : {false, true}) {
                g->clipCulling = culling;
                uint64_t before = g->device->GetCounts().draws;
                box->Draw(gpu::Matrix::Identity(), -1, 1.0f);
                bool submitted = g->device->GetCounts().draws > before;
                EXPECT_EQ(submitted, c.submitted || !culling) << shader->kind << " " << c.where;
                EXPECT_EQ(g->device->States().alphaRef, 0u);
            }
            g->clipCulling = false;
        }
    }
}

}  // namespace
