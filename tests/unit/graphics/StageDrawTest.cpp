// The stage frame through MainPhase::Draw on the test device: a floor block and a box block
// under a slanted light, a row per drawing configuration; and the frame's state tables (the
// zoom afterimage level, the mirror plane).
#include <atomic>

#include "SceneHarness.h"
#include "stage/MainPhase.h"
#include "stage/StageDrawState.h"
#include "stage/agent/PlayerAgent.h"
#include "stage/effect/EffectData.h"

namespace {

using harness::Green;
using harness::Red;

const float kWhiteColor[4] = {1, 1, 1, 1};

struct Config5 {
    int shader, cascade, soft, hdr, mirror;
};

std::ostream& operator<<(std::ostream& o, const Config5& c) {
    return o << "Shader " << c.shader << " Cascade " << c.cascade << " SoftShadow " << c.soft << " HDR "
             << c.hdr << " MIRROR " << c.mirror;
}

// A map of two cells: a lit floor and a box above it.
Map* TwoBlockMap(int mirror) {
    Map* m = new Map;
    m->width = 2;
    m->depth = m->height = 1;
    m->blockLetters = new uint8_t[2]{'a', 'b'};
    m->cellState = new std::atomic<int32_t>[2];
    m->cellState[0] = m->cellState[1] = 0;
    m->blocks = new C3DModel*[2];
    m->blocks[0] = harness::Box({0, -0.01f, 0}, {4, 0.01f, 4}, "ground", kWhiteColor, true);
    m->blocks[1] = harness::Box({0, 1.5f, 0}, {0.5f, 0.5f, 0.5f}, "box", kWhiteColor);
    for (C3DModel* b : {m->blocks[0], m->blocks[1]}) b->materials[0].diffuse = 0.6f;
    m->mirror = mirror;
    m->hdrGlow = 0;
    return m;
}

class StageFrame {
public:
    explicit StageFrame(harness::Stage& stage, int mirror) : stage_(stage) {
        Graphics* g = stage.g();
        stage.app()->config->Resolution = 720;
        stage.SetLight({0.3f, -1, -0.6f});
        g->lightFocus = {0, 0, 0};
        phase_.map = TwoBlockMap(mirror);
        phase_.state = kStagePlay;
        const float eye[3] = {0, 5, -6};
        for (int i = 0; i < 3; ++i) {
            phase_.cameraEye[i] = eye[i];
            phase_.cameraTarget[i] = 0;
        }
    }
    MainPhase& phase() { return phase_; }
    // Pixel of a world point in the picture.
    uint32_t At(const std::vector<uint32_t>& px, gpu::Vector3 p) {
        Graphics* g = stage_.g();
        gpu::Vector3 c = gpu::TransformCoord(p, g->view * g->projection);
        int x = std::max(0, std::min(harness::kSize - 1, static_cast<int>((c.x + 1) / 2 * harness::kSize)));
        int y = std::max(0, std::min(harness::kSize - 1, static_cast<int>((1 - c.y) / 2 * harness::kSize)));
        return px[static_cast<size_t>(y) * harness::kSize + x];
    }

private:
    harness::Stage& stage_;
    MainPhase phase_;
};

class StageDrawTest : public ::testing::TestWithParam<Config5> {};

TEST_P(StageDrawTest, FrameDrawsTheStageAndLeavesThePassesClean) {
    const Config5 c = GetParam();
    START_STAGE(stage, c.shader, c.cascade, c.hdr);
    StageDrawState::Shared().Reset();
    Graphics* g = stage.g();
    stage.app()->config->SoftShadow = c.soft;
    StageFrame frame(stage, c.mirror);
    frame.phase().Draw();
    std::vector<uint32_t> main = stage.Read(g->mainSurface), scene = stage.Read(g->subSurfaces[0]);
    // Nothing covers the top row: the fixed path clears to black, the shader path's shadow-term
    // clear leaves white, through the soft-shadow and glow passes up to the picture's edge.
    for (int x = 0; x < harness::kSize; x += 9)
        EXPECT_EQ(main[x] & 0xffffff, c.shader ? 0xffffffu : 0u) << "top row, column " << x;
    // The box shadows the floor only on the shader path with cascades.
    int shadowed = Red(frame.At(main, {0.45f, 0, -0.9f})), lit = Red(frame.At(main, {-2.5f, 0, -1.5f}));
    EXPECT_GT(lit, 60);
    if (c.shader && c.cascade > 0)
        EXPECT_LT(shadowed, lit - 40);
    else
        EXPECT_NEAR(shadowed, lit, 12);
    // Without overlays the main target is the scene image as it stands.
    EXPECT_EQ(main, scene);
    EXPECT_EQ(g->effectPass, c.shader ? 0 : 1);
    EXPECT_EQ(g->glowPass + g->mirrorPass + g->mirrorTransform + g->afterPass + g->secondTarget, 0);
    EXPECT_EQ(g->device->GetRenderTarget(1), nullptr);
    EXPECT_LE(g->cascadeCount, 4);
    EXPECT_EQ(g->device->GetRenderTarget(0), g->mainSurface);
}

INSTANTIATE_TEST_SUITE_P(Configurations, StageDrawTest,
                         ::testing::Values(Config5{0, 2, 1, 1, 1}, Config5{1, 0, 0, 0, 0},
                                           Config5{1, 2, 0, 0, 0}, Config5{1, 6, 0, 0, 0},
                                           Config5{1, 2, 1, 0, 0}, Config5{1, 2, 0, 1, 0},
                                           Config5{1, 2, 0, 0, 1}, Config5{1, 2, 1, 1, 1},
                                           Config5{1, 0, 1, 1, 1}));

TEST(StageDrawStateTest, ZoomAfterimageFollowsTheBlurSwitchAFrameLate) {
    START_STAGE(stage, 1, 0, 0);
    StageDrawState& s = StageDrawState::Shared();
    s.Reset();
    Graphics* g = stage.g();
    // A fresh sub target 2 holds black, so the first zoom copy adds nothing stale.
    std::vector<uint32_t> fresh = stage.Read(g->subSurfaces[2]);
    EXPECT_EQ(fresh[0], 0u);
    StageFrame frame(stage, 0);
    // Blur on for one frame: seen at its end, the level rises on the next, then falls.
    struct Step {
        int blur, level;
    } steps[] = {{1, 0}, {0, 1}, {0, 0}, {0, 0}};
    for (const Step& st : steps) {
        frame.phase().blur = st.blur;
        frame.phase().Draw();
        EXPECT_EQ(s.afterimageLevel, st.level) << st.blur;
        EXPECT_EQ(s.afterimageSwitch, st.blur);
    }
    for (int i = 0; i < 12; ++i) {
        frame.phase().blur = 1;
        frame.phase().Draw();
    }
    EXPECT_EQ(s.afterimageLevel, 8);
}

// A mirror floor shows what the mirror image holds (here the box, drawn in the after pass and
// so in the reflection); without the map's mirror the same floor is plain.
TEST(StageReflectionTest, MirrorFloorShowsTheBoxBelowIt) {
    for (int hdr : {0, 1}) {
        SCOPED_TRACE(hdr);
        START_STAGE(stage, 1, 2, hdr);
        StageDrawState::Shared().Reset();
        std::vector<uint32_t> seen[2];
        for (int mirror : {0, 1}) {
            StageFrame frame(stage, mirror);
            Map* m = frame.phase().map;
            if (mirror)
                snprintf(m->blocks[0]->materials[0].name, sizeof(m->blocks[0]->materials[0].name),
                         "[mirror]ground");
            m->blocks[1]->meshes[0].drawAfter = 1;
            frame.phase().Draw();
            seen[mirror] = stage.Read(stage.g()->mainSurface);
        }
        StageFrame probe(stage, 0);
        probe.phase().Draw();  // the same camera for the projection
        const gpu::Vector3 reflected = {0, 0, -1.6f}, plain = {-2.5f, 0, -1.5f};
        EXPECT_GT(Red(probe.At(seen[1], reflected)), Red(probe.At(seen[0], reflected)) + 8);
        EXPECT_NEAR(Red(probe.At(seen[1], plain)), Red(probe.At(seen[0], plain)), 6);
    }
}

// The zoom afterimage lays the previous picture (sub target 2) over the scene at 16 per level.
TEST(StageDrawStateTest, ZoomCopyShowsAtSixteenPerLevel) {
    START_STAGE(stage, 1, 0, 0);
    Graphics* g = stage.g();
    StageDrawState& s = StageDrawState::Shared();
    struct Row {
        int level, alpha;
    } rows[] = {{0, 0}, {1, 16}, {4, 64}, {8, 128}};
    for (const Row& r : rows) {
        s.Reset();
        s.afterimageLevel = r.level;
        s.afterimageSwitch = 1;
        g->device->SetRenderTarget(0, g->subSurfaces[2]);
        g->device->SetViewport({0, 0, harness::kSize, harness::kSize, 0, 1});
        g->device->Clear(gpu::kClearTarget, 0xff000000u, 1, 0);
        StageFrame frame(stage, 0);
        frame.phase().Draw();
        // An uncovered pixel: the shader path's white, darkened by the black copy.
        uint32_t px = stage.Read(g->mainSurface)[2 * harness::kSize + 2];
        EXPECT_NEAR(Red(px), 255 - 255 * r.alpha / 255, 2) << "level " << r.level;
    }
}

// With HDR the map's glow lights where nothing nearer was drawn: the background (here a dark
// plane far below the floor, seen along the top of the picture) comes out brighter.
TEST(StageGlowTest, HdrGlowBrightensTheBackground) {
    const float grey[4] = {0.3f, 0.3f, 0.3f, 1};
    int seen[2] = {0, 0};
    for (int glow : {0, 1}) {
        SCOPED_TRACE(glow);
        START_STAGE(stage, 1, 0, 1);
        StageDrawState::Shared().Reset();
        StageFrame frame(stage, 0);
        Map* m = frame.phase().map;
        m->hdrGlow = glow;
        m->background = harness::Box({0, 0, 0}, {2, 0.01f, 2}, "sky", grey, true);
        frame.phase().Draw();
        seen[glow] = Red(stage.Read(stage.g()->mainSurface)[2 * harness::kSize + harness::kSize / 2]);
    }
    EXPECT_LT(seen[0], 230);  // the plain background is not already white
    EXPECT_GT(seen[1], seen[0] + 8) << seen[0];
}

// A pixel seen through a fill of colour white (or black) at alpha a.
int Filled(int red, bool white, int alpha) {
    return white ? red + (255 - red) * alpha / 255 : red * (255 - alpha) / 255;
}

// A box agent standing on the floor, beside the map's box.
PlayerAgent* BoxAgent() {
    const float tint[4] = {0.8f, 0.3f, 0.3f, 1};
    PlayerAgent* a = new PlayerAgent;
    a->model = harness::Box({0, 0, 0}, {0.4f, 0.4f, 0.4f}, "agent", tint);
    a->loaded = 1;
    a->pos[0] = 1.5f, a->pos[1] = 0.4f, a->pos[2] = -1.5f;
    return a;
}

struct BrightnessRow {
    int shader, hdr;
    float brightness;
    int alpha;  // of the fill: 255 v (127 v with HDR), the flash saturating at 1
};

std::ostream& operator<<(std::ostream& o, const BrightnessRow& r) {
    return o << "Shader " << r.shader << " HDR " << r.hdr << " brightness " << r.brightness;
}

class StageBrightnessTest : public ::testing::TestWithParam<BrightnessRow> {};

// The flash is laid over what the map has drawn (its blocks, and under them its background or
// the cleared image) before the agents: their pixels keep their colour.
TEST_P(StageBrightnessTest, FlashChangesMapPixelsOnly) {
    const BrightnessRow r = GetParam();
    START_STAGE(stage, r.shader, 0, r.hdr);
    Graphics* g = stage.g();
    std::vector<uint32_t> seen[2];
    for (int flash : {0, 1}) {
        StageDrawState::Shared().Reset();
        StageFrame frame(stage, 0);
        frame.phase().agents[1] = BoxAgent();
        frame.phase().brightness = flash ? r.brightness : 0;
        frame.phase().Draw();
        seen[flash] = stage.Read(g->mainSurface);
    }
    StageFrame probe(stage, 0);
    probe.phase().Draw();  // the same camera for the projection
    // With HDR the scene image holds half the picture's range until the mix doubles it.
    const int range = r.hdr ? 2 : 1;
    const bool white = r.brightness > 0;
    const gpu::Vector3 floor = {-2.5f, 0, -1.5f};
    const int floorRed = Red(probe.At(seen[0], floor)) / range, uncoveredRed = r.shader ? 255 : 0;
    EXPECT_NEAR(Red(probe.At(seen[1], floor)), std::min(255, range * Filled(floorRed, white, r.alpha)), 4)
        << "floor from " << floorRed;
    // The picture's top-left corner: the fill reaches the first row and column.
    EXPECT_NEAR(Red(seen[1][0]), std::min(255, range * Filled(uncoveredRed, white, r.alpha)), 3)
        << "uncovered";
    const gpu::Vector3 agentTop = {1.5f, 0.8f, -1.5f};
    uint32_t agent = probe.At(seen[0], agentTop), agentFlashed = probe.At(seen[1], agentTop);
    EXPECT_GT(Red(agent), Green(agent) + 20);  // the probe is on the agent
    for (int (*channel)(uint32_t) : {&Red, &Green, &harness::Blue})
        EXPECT_NEAR(channel(agentFlashed), channel(agent), 1) << "agent";
}

INSTANTIATE_TEST_SUITE_P(Configurations, StageBrightnessTest,
                         ::testing::Values(BrightnessRow{0, 0, 0.5f, 127}, BrightnessRow{0, 0, -0.5f, 127},
                                           BrightnessRow{0, 0, 2.0f, 255}, BrightnessRow{1, 0, 0.5f, 127},
                                           BrightnessRow{1, 0, -0.5f, 127}, BrightnessRow{1, 0, 2.0f, 255},
                                           BrightnessRow{1, 1, 0.5f, 63}, BrightnessRow{1, 1, -0.5f, 63},
                                           BrightnessRow{1, 1, 2.0f, 127}, BrightnessRow{1, 1, -2.0f, 127}));

// With a mirror, HDR and soft shadows the reflection composite and the flash are drawn while
// the shadow term is bound as the second target; neither may write into it, so where only the
// background lies the term stays unshadowed (white).
TEST(StageShadowTermTest, StaysWhiteOnTheBackgroundUnderMirrorHdrAndFlash) {
    START_STAGE(stage, 1, 2, 1);
    StageDrawState::Shared().Reset();
    Graphics* g = stage.g();
    if (g->simultaneousTargets < 2)
        GTEST_SKIP() << "one colour target at a time: no shadow term";
    stage.app()->config->SoftShadow = 1;
    const float grey[4] = {0.3f, 0.3f, 0.3f, 1};
    StageFrame frame(stage, 1);
    Map* m = frame.phase().map;
    m->background = harness::Box({0, 0, 0}, {2, 0.01f, 2}, "sky", grey, true);
    snprintf(m->blocks[0]->materials[0].name, sizeof(m->blocks[0]->materials[0].name), "[mirror]ground");
    frame.phase().brightness = 0.5f;
    frame.phase().Draw();
    std::vector<uint32_t> term = stage.Read(g->subSurfaces[4]);
    // Along the whole top row and down both sides, where the sky lies: the term's blur meets
    // the picture's own edge, not the black beyond it.
    const int last = harness::kSize - 1;
    for (int i = 0; i < harness::kSize; ++i)
        EXPECT_EQ(term[i] & 0xffffff, 0xffffffu) << "top row, column " << i;
    for (int y = 0; y < harness::kSize / 4; ++y) {
        EXPECT_EQ(term[y * harness::kSize] & 0xffffff, 0xffffffu) << "left column, row " << y;
        EXPECT_EQ(term[y * harness::kSize + last] & 0xffffff, 0xffffffu) << "right column, row " << y;
    }
    // The box's shadow on the floor is in the term, so the term is the one the scene wrote.
    EXPECT_LT(Red(frame.At(term, {0.45f, 0, -0.9f})), 200);
}

// The first column from x leftwards whose red departs from the red at x.
int EdgeLeftOf(const std::vector<uint32_t>& px, int width, int x, int y) {
    const int inside = Red(px[static_cast<size_t>(y) * width + x]);
    while (x > 0 && std::abs(Red(px[static_cast<size_t>(y) * width + x - 1]) - inside) < 24) --x;
    return x;
}

// At Resolution 480 of a 1280 x 720 picture the 3D image is 853 x 480 in the top-left of sub
// target 0 and the composite stretches it over the whole picture: the box's left edge lands at
// its scene column times 1280 / 853.
TEST(StageResolutionTest, A480LineImageIsStretchedOverTheWholePicture) {
    harness::Stage stage;
    stage.UseSize(1280, 720);
    if (!stage.Start(1, 0, 0))
        GTEST_SKIP() << "no display or no OpenGL 3.3 context";
    StageDrawState::Shared().Reset();
    Graphics* g = stage.g();
    g->aspect = 16.0f / 9.0f;
    StageFrame frame(stage, 0);
    stage.app()->config->Resolution = 480;
    frame.phase().Draw();
    ASSERT_EQ(StageDrawState::Shared().sceneWidth, 853);
    ASSERT_EQ(StageDrawState::Shared().sceneHeight, 480);
    std::vector<uint32_t> scene = stage.Read(g->subSurfaces[0]), main = stage.Read(g->mainSurface);
    ASSERT_EQ(scene.size(), 1280u * 720u);
    ASSERT_EQ(main.size(), 1280u * 720u);
    gpu::Vector3 c = gpu::TransformCoord({0, 1.5f, 0}, g->view * g->projection);
    int cx = static_cast<int>((c.x + 1) / 2 * 853), cy = static_cast<int>((1 - c.y) / 2 * 480);
    int sceneEdge = EdgeLeftOf(scene, 1280, cx, cy);
    int mainEdge = EdgeLeftOf(main, 1280, cx * 1280 / 853, cy * 720 / 480);
    EXPECT_GT(sceneEdge, 0);
    EXPECT_LT(sceneEdge, cx);
    EXPECT_NEAR(mainEdge, sceneEdge * 1280.0 / 853.0, 3.0) << "scene edge " << sceneEdge;
}

TEST(StageDrawStateTest, MirrorPlaneFollowsTheHeroinesLayer) {
    MainPhase phase;
    EXPECT_EQ(phase.MirrorHeight(7), 0);  // no heroine
    phase.map = new Map;
    phase.map->height = 2;
    phase.agents[0] = new PlayerAgent;
    struct Row {
        float y, height;
    } rows[] = {{5, 0}, {15, 20}, {-25, 0}, {-35, 7}, {45, 40}, {200, 40}};
    for (const Row& r : rows) {
        phase.agents[0]->pos[1] = r.y;
        EXPECT_EQ(phase.MirrorHeight(7), r.height) << r.y;
    }
}

// The orbs' sheet: an opaque white cell at (32, 32), transparent around it.
std::unique_ptr<gpu::Texture> ParticleSheet() {
    std::unique_ptr<gpu::Texture> t(new gpu::Texture(128, 128, gpu::TextureFormat::A8R8G8B8, false));
    uint32_t* p = reinterpret_cast<uint32_t*>(t->Pixels());
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            p[y * 128 + x] = x >= 32 && x < 64 && y >= 32 && y < 64 ? 0xffffffffu : 0;
    t->Changed();
    return t;
}

class EtherOrbDrawTest : public ::testing::TestWithParam<int> {};

TEST_P(EtherOrbDrawTest, TrailPointsFaceTheCameraInTheirColours) {
    START_STAGE(stage, GetParam(), 0, 0);
    Graphics* g = stage.g();
    EffectData keepsTheDeclaration;
    MainPhase phase;
    phase.particleTexture = ParticleSheet().release();  // the phase deletes it
    const float target[3] = {0, 1, 0};
    for (int i = 0; i < 3; ++i) phase.cameraTarget[i] = target[i];
    // One flying orb with its trail spread along x; a waiting one in the middle of it.
    EtherOrb& orb = phase.etherOrbs[3];
    orb.state = kOrbFlyingOut;
    orb.age = 10;
    for (int j = 0; j < kEtherOrbTrail; ++j) {
        orb.trail[j][0] = -1.575f + 0.45f * j;
        orb.trail[j][1] = 1;
        orb.trail[j][2] = 0;
    }
    EtherOrb& waiting = phase.etherOrbs[4];
    waiting.state = kOrbWaiting;
    waiting.trail[0][1] = 2;
    stage.SetUpFrame({0, 1, -5}, {0, 1, 0}, {});
    stage.BeginScene(g->subSurfaces[0]);
    g->device->States().zWrite = false;
    ASSERT_TRUE(g->BeginScene());
    g->blendMode = kBlendOpaque;
    phase.DrawEtherOrbs();
    g->EndScene();
    std::vector<uint32_t> px = stage.Read(g->subSurfaces[0]);
    // At age 10, point j: q = (10 - j) / 10, alpha 255 - 32 j, red 160 + trunc(63 cos q), green
    // 192 + trunc(31 sin(q + 4.2)), blue 224 + trunc(31 cos(q + 0.7)).
    const uint32_t colors[kEtherOrbTrail] = {0xffc2a5ddu, 0xdfc7a4e0u, 0xbfcba3e2u, 0x9fd0a2e5u,
                                             0x7fd3a2e8u, 0x5fd7a2ebu, 0x3fdaa2eeu, 0x1fdca2f0u};
    for (int j = 0; j < kEtherOrbTrail; ++j) {
        uint32_t c = colors[j], at = stage.At(px, {orb.trail[j][0], 1, 0});
        int a = static_cast<int>(c >> 24);
        // Added over black at the point's alpha.
        EXPECT_NEAR(Red(at), Red(c) * a / 255, 3) << "point " << j;
        EXPECT_NEAR(harness::Green(at), harness::Green(c) * a / 255, 3) << "point " << j;
        EXPECT_NEAR(harness::Blue(at), harness::Blue(c) * a / 255, 3) << "point " << j;
    }
    // Between the points, and where the waiting orb sits, the picture stays black.
    EXPECT_EQ(stage.At(px, {-1.35f, 1, 0}) & 0xffffff, 0u);
    EXPECT_EQ(stage.At(px, {0, 2, 0}) & 0xffffff, 0u);
    EXPECT_EQ(g->blendMode, kBlendOpaque);
    EXPECT_EQ(g->device->States().cull, gpu::CullMode::CCW);
    // Without the sheet nothing is drawn.
    stage.BeginScene(g->subSurfaces[0]);
    delete phase.particleTexture;
    phase.particleTexture = nullptr;
    ASSERT_TRUE(g->BeginScene());
    phase.DrawEtherOrbs();
    g->EndScene();
    EXPECT_EQ(stage.At(stage.Read(g->subSurfaces[0]), {orb.trail[7][0], 1, 0}) & 0xffffff, 0u);
}

INSTANTIATE_TEST_SUITE_P(FixedAndShaderPaths, EtherOrbDrawTest, ::testing::Values(0, 1));

}  // namespace
