// Settings changed on the in-game settings screen between two stage frames: the scene size and
// the soft-shadow pass follow at the very next frame, on the render targets made at start-up.
#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "SceneHarness.h"
#include "stage/MainPhase.h"
#include "stage/PlayerStatus.h"
#include "stage/StageDrawState.h"

namespace {

const int kRenderWidth = 1280, kRenderHeight = 720;
const uint32_t kMarker = 0xff00ff00u;
const float kGrey[4] = {0.8f, 0.8f, 0.8f, 1};
const float kBlue[4] = {0.1f, 0.2f, 1, 1};

// A floor and a box over it, under a slanted light, seen from above and in front.
class LiveStage {
public:
    explicit LiveStage(harness::Stage& stage) : stage_(stage) {
        Graphics* g = stage.g();
        Config* c = stage.app()->config;
        // Targets at the default render size, so that both scene heights fit in them.
        g->ReleaseTargets();
        c->RenderWidth = kRenderWidth;
        c->RenderHeight = kRenderHeight;
        EXPECT_TRUE(g->CreateTargets());
        stage.SetLight({0.3f, -1, -0.6f});
        g->lightFocus = {0, 0, 0};
        Map* m = new Map;
        m->width = 2;
        m->depth = m->height = 1;
        m->blockLetters = new uint8_t[2]{'a', 'b'};
        m->cellState = new std::atomic<int32_t>[2];
        m->cellState[0] = m->cellState[1] = 0;
        m->blocks = new C3DModel*[2];
        m->blocks[0] = harness::Box({0, -0.01f, 0}, {4, 0.01f, 4}, "ground", kGrey, true);
        m->blocks[1] = harness::Box({0.5f, 1.0f, 0}, {0.5f, 0.5f, 0.5f}, "box", kBlue);
        m->mirror = 0;
        m->hdrGlow = 0;
        phase_.map = m;
        phase_.state = kStagePlay;
        const float eye[3] = {-1, 4, -5};
        for (int i = 0; i < 3; ++i) {
            phase_.cameraEye[i] = eye[i];
            phase_.cameraTarget[i] = 0;
        }
    }
    void Frame() { phase_.Draw(); }
    MainPhase& phase() { return phase_; }
    void Fill(gpu::Surface* s, uint32_t color) {
        gpu::Device* d = stage_.g()->device;
        d->SetRenderTarget(0, s);
        d->SetViewport({0, 0, s->Width(), s->Height(), 0, 1});
        d->Clear(gpu::kClearTarget, color, 1, 0);
    }
    // Mean channel difference between the main target and sub target 0 read at (x, y) * scale,
    // over a grid inside the picture.
    double Mismatch(double scale) {
        Graphics* g = stage_.g();
        std::vector<uint32_t> main = stage_.Read(g->mainSurface), scene = stage_.Read(g->subSurfaces[0]);
        double sum = 0;
        int n = 0;
        for (int y = 40; y < kRenderHeight - 40; y += 40) {
            for (int x = 40; x < kRenderWidth - 40; x += 40) {
                int sx = static_cast<int>(x * scale), sy = static_cast<int>(y * scale);
                uint32_t a = main[static_cast<size_t>(y) * kRenderWidth + x];
                uint32_t b = scene[static_cast<size_t>(sy) * kRenderWidth + sx];
                sum += std::abs(harness::Red(a) - harness::Red(b)) +
                       std::abs(harness::Green(a) - harness::Green(b)) +
                       std::abs(harness::Blue(a) - harness::Blue(b));
                ++n;
            }
        }
        return sum / n;
    }

private:
    harness::Stage& stage_;
    MainPhase phase_;
};

TEST(LiveSettingsTest, ResolutionChangesTheSceneSizeAtTheNextFrame) {
    START_STAGE(stage, 1, 2, 0);
    StageDrawState::Shared().Reset();
    Graphics* g = stage.g();
    Config* c = stage.app()->config;
    c->SoftShadow = 0;
    LiveStage live(stage);
    gpu::Surface* target = g->subSurfaces[0];

    c->Resolution = 720;
    live.Frame();
    // 1280 x 720: the main target is the scene image as it stands.
    double same = live.Mismatch(1.0), shrunk = live.Mismatch(480.0 / 720.0);
    EXPECT_LT(same, 1.0);
    EXPECT_GT(shrunk, same * 2 + 4);

    c->Resolution = 480;
    live.Frame();
    // 853 x 480 in the top-left of the same target, stretched over the main target.
    double scaled = live.Mismatch(480.0 / 720.0), unscaled = live.Mismatch(1.0);
    EXPECT_LT(scaled, 12.0);
    EXPECT_GT(unscaled, scaled * 2 + 4);

    c->Resolution = 720;
    live.Frame();
    EXPECT_LT(live.Mismatch(1.0), 1.0);
    // Every scene size fits the render targets made at start: none is made again.
    EXPECT_EQ(g->subSurfaces[0], target);
    EXPECT_EQ(target->Width(), kRenderWidth);
    EXPECT_EQ(target->Height(), kRenderHeight);
}

TEST(LiveSettingsTest, SoftShadowSwitchesItsPassAtTheNextFrame) {
    START_STAGE(stage, 1, 2, 0);
    StageDrawState::Shared().Reset();
    Graphics* g = stage.g();
    // As Graphics::Init counts them.
    g->simultaneousTargets =
        static_cast<uint32_t>(std::min(g->device->MaxDrawBuffers(), gpu::kMaxRenderTargets));
    if (g->simultaneousTargets < 2)
        GTEST_SKIP() << "one colour output: the soft-shadow pass never runs";
    Config* c = stage.app()->config;
    c->Resolution = 720;
    LiveStage live(stage);
    // Sub target 3 holds the soft-shadow composite; without HDR and mirror nothing else draws
    // into it.
    for (int soft : {0, 1, 0, 1}) {
        c->SoftShadow = soft;
        live.Fill(g->subSurfaces[3], kMarker);
        live.Frame();
        std::vector<uint32_t> composite = stage.Read(g->subSurfaces[3]);
        EXPECT_EQ(composite[360 * kRenderWidth + 640] == kMarker, soft == 0) << "SoftShadow " << soft;
        EXPECT_EQ(g->secondTarget, 0);
        EXPECT_EQ(g->device->GetRenderTarget(1), nullptr);
    }
}

TEST(LiveSettingsTest, PauseBackdropShowsTheLastSceneAtTheSizeItWasDrawn) {
    START_STAGE(stage, 1, 2, 0);
    StageDrawState::Shared().Reset();
    Graphics* g = stage.g();
    Config* c = stage.app()->config;
    c->SoftShadow = 0;
    c->Resolution = 720;
    LiveStage live(stage);
    live.Frame();
    // The scene's last picture: red where an 853 x 480 scene would end, blue beyond.
    g->device->SetRenderTarget(0, g->subSurfaces[0]);
    ASSERT_TRUE(g->BeginScene());
    g->FillRect(0, 0, 853, kRenderHeight, 0xffff0000u);
    g->FillRect(853, 0, kRenderWidth - 853, kRenderHeight, 0xff0000ffu);
    g->EndScene();
    // The settings screen, opened from the pause menu, lowers the resolution; the menu comes back.
    c->Resolution = 480;
    stage.app()->status = new PlayerStatus;
    live.phase().pauseState = 3;  // the menu open
    live.Frame();
    std::vector<uint32_t> main = stage.Read(g->mainSurface);
    uint32_t right = main[360 * kRenderWidth + 1270];
    EXPECT_GT(harness::Blue(right), harness::Red(right) + 20) << std::hex << right;
}

}  // namespace
