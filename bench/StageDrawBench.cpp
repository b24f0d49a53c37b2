// One full stage frame through MainPhase::Draw at 1280 x 720 with every drawing setting on
// (shaders, 4 cascades into a 2048 atlas, soft shadows, HDR, motion blur with the heroine's
// afterimages, the map's mirror): the heroine and 32 Golems on the demo start block under its
// sky, then the same with the defaults and on the fixed path. Needs a display (xvfb-run) and
// the built packs. The submitting thread's CPU time per frame is the figure to judge (goal:
// 2 ms); run once more with GALLIUM_NOOP=1 for the submission alone, Mesa then drawing nothing.
#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "engine/App.h"
#include "engine/Config.h"
#include "engine/PackFile.h"
#include "engine/graphics/BaseShader.h"
#include "engine/graphics/Graphics.h"
#include "engine/model/C3DModel.h"
#include "engine/model/ModelContext.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Sprite.h"
#include "platform/gpu/Surface.h"
#include "platform/gpu/Texture.h"
#include "platform/os/FileSystem.h"
#include "platform/os/OsWindow.h"
#include "stage/MainPhase.h"
#include "stage/Map.h"
#include "stage/StageDrawState.h"
#include "stage/agent/EnemyAgent.h"
#include "stage/agent/PlayerAgent.h"

namespace {

// Measures what drawing a stage frame costs the submitting thread under three groups of settings.
// Shared builds the window, the graphics and a hand-made stage once, on first use, and the runs
// reuse them through the global gApp. Each run then applies its settings with Configure, draws
// warm-up frames, and times DrawFrame while adding up the stage's own timings. The device's
// counters are read before and after the loop, and the figures are reported per frame. If any part
// of the setup fails, ok stays false and the runs are skipped.
const int kWidth = 1280;
const int kHeight = 720;
const int kGolems = 32;
const int kWarmUpFrames = 3;

// What the runs share. The stage pointer is only to be used when ok is true, since a failed setup
// can leave it null.
struct Bench {
    os::OsWindow window;
    MainPhase* stage = nullptr;
    bool ok = false;
};

// The start block alone, its sky, the mirror and the glow as the demo chapter sets them.
Map* StartBlock(const std::string& build) {
    Map* m = new Map;
    // A grid of one cell, so each per-cell array below needs exactly one element. Enlarging the
    // grid means enlarging them all.
    m->width = m->depth = m->height = 1;
    m->blockLetters = new uint8_t[1]{'c'};
    m->cellState = new std::atomic<int32_t>[1];
    m->cellState[0] = 0;
    m->blocks = new C3DModel*[1];
    m->blocks[0] = bench::LoadModel(build, "Chapter/1/Map_Ac.m3d", "Chapter\\1\\Map_Ac.m3d");
    m->background = bench::LoadModel(build, "Chapter/1/Sky.m3d", "Chapter\\1\\Sky.m3d");
    m->mirror = 1;
    m->hdrGlow = 1;
    return m;
}

// Makes an agent that counts as loaded without going through Init, so no agent script is started
// here. The height is left as the constructor set it, and the caller must put the agent into a
// stage slot.
template <class Agent>
Agent* Place(C3DModel* model, float x, float z) {
    Agent* a = new Agent;
    a->model = model;
    a->loaded = 1;
    a->pos[0] = x;
    a->pos[2] = z;
    return a;
}

void UseStageCamera(Graphics* g) {
    // The aspect has to agree with kWidth and kHeight: 1280 / 720 is 16 / 9. The field of view, pi
    // / 8, is 22.5 degrees.
    g->nearZ = 0.05f, g->shadowDistance = 100, g->farZ = 100, g->fov = 3.14159265f / 8, g->aspect = 16.0f / 9;
    g->lightNear = 10, g->lightFar = 100, g->lightFarLimit = 400, g->lightFov = 3.14159265f / 4;
    // The offset lies straight back along the light's direction (+x, -y, +z), whose three parts of
    // 0.577 give it unit length. Change the two together.
    g->lightOffset = {-50, 50, -50}, g->lightUp = {0, 1, 0}, g->lightFocus = {0, 0, 0};
    const float light[4] = {0.577f, -0.577f, 0.577f, 0}, color[4] = {1, 0.95f, 0.9f, 1};
    const float fog[4] = {60, 100, -100, -99}, fogColor[4] = {0.6f, 0.7f, 0.8f, 1};
    for (int i = 0; i < 4; ++i) {
        g->lightDirection[i] = light[i], g->lightColor[i] = color[i];
        g->fogParam[i] = fog[i], g->fogColor[i] = g->fogColor2[i] = fogColor[i];
    }
    // The eight corners of a cube reaching 60 units each way, one bit of i per axis: i = 5 gives
    // (60, -60, 60).
    for (int i = 0; i < 8; ++i)
        g->sceneBounds[i] = {i & 1 ? 60.f : -60.f, i & 2 ? 60.f : -60.f, i & 4 ? 60.f : -60.f};
}

Bench& Shared() {
    static Bench* shared = nullptr;
    // The library may enter a benchmark several times while it settles the iteration count, so the
    // setup must not repeat. A failed setup is kept too: later calls get the same Bench with ok
    // false and do not try again.
    if (shared)
        return *shared;
    shared = new Bench;
    std::string build = bench::BuildFolder();
    gApp = new App;
    gApp->config = new Config(build + "/bench-QM.ini");
    Config* c = gApp->config;
    // The render size and shadow map size are set only here; Configure rewrites the other settings
    // for each run.
    c->RenderWidth = kWidth, c->RenderHeight = kHeight, c->Resolution = kHeight;
    c->Shader = 1, c->Cascade = 4, c->ShadowMapSize = 2048, c->SoftShadow = 1, c->HDR = 1, c->MotionBlur = 1;
    if (!bench::StartGraphics(shared->window, kWidth, kHeight, true).empty())
        return *shared;
    Graphics* g = gApp->graphics;
    UseStageCamera(g);
    MainPhase* s = new MainPhase;
    s->state = kStagePlay;
    s->map = StartBlock(build);
    C3DModel* heroine = bench::LoadModel(build, "Agent/Serka/Player.m3d", "Agent\\Serka\\Player.m3d");
    // Has to come before the heroine's model is written to below. Returning here leaves ok false.
    if (!heroine || !s->map->blocks[0] || !s->map->background)
        return *shared;
    heroine->motionBlur = 1;
    PlayerAgent* she = Place<PlayerAgent>(heroine, 0, 0);
    she->blurMode = 1;
    she->blurColor = 0xffa0c8ffu;
    she->mirror = 1;
    s->agents[0] = she;
    for (int i = 0; i < kGolems; ++i) {
        C3DModel* golem = bench::LoadModel(build, "Agent/Golem/Golem.m3d", "Agent\\Golem\\Golem.m3d");
        if (!golem)
            return *shared;
        // Slot 0 is the heroine's, so golems take slots 1 to 32, in four rows of eight behind her
        // as the camera sees it. The last, i = 31, stands at x 6, z 8.
        s->agents[1 + i] = Place<EnemyAgent>(golem, -8.0f + 2.0f * static_cast<float>(i % 8),
                                             2.0f + 2.0f * static_cast<float>(i / 8));
    }
    const float eye[3] = {0, 1.553f, -6}, target[3] = {0, 1, 0};
    for (int i = 0; i < 3; ++i) s->cameraEye[i] = eye[i], s->cameraTarget[i] = target[i];
    shared->stage = s;
    // Set last, when everything else is in place. The toon shader's effect is required even for
    // the fixed path, as all runs share this one setup.
    shared->ok = g->toonShader && g->toonShader->effect;
    return *shared;
}

// A frame, then a one-pixel read-back that waits for the renderer.
void DrawFrame(Bench& b) {
    b.stage->Draw();
    std::vector<uint32_t> pixels;
    int w, h;
    // Without this wait, frames could queue up and an iteration would end before its drawing did.
    // The wait counts in the iteration's elapsed time.
    gApp->graphics->device->ReadPixels(gApp->graphics->reductionSurfaces[0], pixels, w, h);
    benchmark::DoNotOptimize(pixels.data());
}

// The settings of one run: everything on, the defaults, or the fixed path.
void Configure(int which) {
    Config* c = gApp->config;
    // Run 0 has shaders, 4 cascades and blur; run 1 has shaders, 2 cascades and no blur; run 2
    // differs from run 1 only in having no shaders.
    c->Shader = which == 2 ? 0 : 1;
    c->Cascade = which == 0 ? 4 : 2;
    c->MotionBlur = which == 0 ? 1 : 0;
    c->SoftShadow = c->HDR = 1;
}

void DrawStageFrame(benchmark::State& state) {
    Bench& b = Shared();
    if (!b.ok) {
        state.SkipWithError("needs a display and the built packs (run under Xvfb after the packs target)");
        return;
    }
    Configure(static_cast<int>(state.range(0)));
    // Drawn after the settings change and before any figure is taken, so first-use work under the
    // new settings stays out of the averages.
    for (int i = 0; i < kWarmUpFrames; ++i) DrawFrame(b);
    StageDrawTimes sum{};
    // A copy, so it keeps the values from before the loop while the device goes on counting.
    const gpu::Device::Counts before = gApp->graphics->device->GetCounts();
    const uint64_t scenesBefore = gApp->graphics->scenesBegun;
    double cpuStart = bench::ThreadCpuMs();
    for (auto _ : state) {
        DrawFrame(b);
        const StageDrawTimes& t = StageDrawState::Shared().times;
        // Read after every frame and summed, then divided by the frame count below, so the
        // counters show averages and not the last frame.
        sum.skinning += t.skinning, sum.cascades += t.cascades, sum.scene += t.scene;
        sum.agents += t.agents, sum.map += t.map, sum.hdr += t.hdr;
    }
    double n = static_cast<double>(state.iterations());
    state.counters["submit CPU ms"] = (bench::ThreadCpuMs() - cpuStart) / n;
    const gpu::Device::Counts& after = gApp->graphics->device->GetCounts();
    state.counters["draws"] = static_cast<double>(after.draws - before.draws) / n;
    state.counters["scenes"] = static_cast<double>(gApp->graphics->scenesBegun - scenesBefore) / n;
    state.counters["target switches"] = static_cast<double>(after.targetSwitches - before.targetSwitches) / n;
    state.counters["skinning ms"] = sum.skinning / n;
    state.counters["cascades ms"] = sum.cascades / n;
    state.counters["scene ms"] = sum.scene / n;
    state.counters["agents ms"] = sum.agents / n;
    state.counters["map ms"] = sum.map / n;
    state.counters["hdr ms"] = sum.hdr / n;
    // The variable may be unset, so the pointer is tested before its first character, the only one
    // that decides the label.
    const char* noop = std::getenv("GALLIUM_NOOP");
    state.SetLabel(std::string(state.range(0) == 0   ? "all on"
                               : state.range(0) == 1 ? "defaults"
                                                     : "fixed path") +
                   (noop && noop[0] == '1' ? ", no-op renderer" : ", rendered"));
}
BENCHMARK(DrawStageFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
