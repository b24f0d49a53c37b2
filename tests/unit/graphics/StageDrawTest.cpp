// The stage frame through MainPhase::Draw on the test device: a floor block and a box block
// under a slanted light, a row per drawing configuration; and the frame's state tables (the
// zoom afterimage level, the mirror plane).
#include <atomic>

#include "SceneHarness.h"
#include "stage/MainPhase.h"
#include "stage/StageDrawState.h"
#include "stage/agent/PlayerAgent.h"

namespace {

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
    // Nothing covers the top corner (off the screen passes' edge row): the fixed path clears
    // to black, the shader path's shadow-term clear leaves white.
    EXPECT_EQ(main[2 * harness::kSize + 2] & 0xffffff, c.shader ? 0xffffffu : 0u);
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

}  // namespace
