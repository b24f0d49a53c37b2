// Drawing the demo heroine and a map block through the shadow cascades and the scene pass
// on the software renderer (needs a display: run under Xvfb after building the packs).
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdint>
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

namespace {

const int kWidth = 320;
const int kHeight = 180;
const int kCascades = 2;
const int kWarmUpFrames = 3;

struct Scene {
    os::OsWindow window;
    C3DModel* heroine = nullptr;
    C3DModel* block = nullptr;
    bool ok = false;
};

Scene& Shared() {
    static Scene* scene = nullptr;
    if (scene)
        return *scene;
    scene = new Scene;
    std::string build = bench::BuildFolder();
    gApp = new App;
    gApp->config = new Config(build + "/bench-QM.ini");
    Config* c = gApp->config;
    c->RenderWidth = kWidth;
    c->RenderHeight = kHeight;
    c->ShadowMapSize = 512;
    c->Cascade = kCascades;
    if (!bench::StartGraphics(scene->window, kWidth, kHeight, true).empty())
        return *scene;
    Graphics* g = gApp->graphics;
    scene->heroine = bench::LoadModel(build, "Agent/Serka/Player.m3d", "Agent\\Serka\\Player.m3d");
    scene->block = bench::LoadModel(build, "Chapter/1/Map_Aa.m3d", "Chapter\\1\\Map_Aa.m3d");
    g->nearZ = 0.05f, g->farZ = 100, g->fov = 3.14159265f / 8, g->aspect = 16.0f / 9;
    g->lightNear = 10, g->lightFarLimit = 400, g->lightFov = 3.14159265f / 4;
    g->lightOffset = {-50, 50, -50}, g->lightUp = {0, 1, 0};
    float light[4] = {0.5f, -0.7f, 0.5f, 0}, color[4] = {1, 1, 1, 1};
    for (int i = 0; i < 4; ++i) g->lightDirection[i] = light[i], g->lightColor[i] = color[i];
    for (int i = 0; i < 8; ++i)
        g->sceneBounds[i] = {i & 1 ? 20.f : -20.f, i & 2 ? 20.f : -20.f, i & 4 ? 20.f : -20.f};
    scene->ok = scene->heroine && scene->heroine->loaded && scene->block && scene->block->loaded &&
                g->toonShader && g->toonShader->effect;
    return *scene;
}

void DrawModels(Scene& s) {
    s.block->Draw(gpu::Matrix::Identity(), -1, 1.0f);
    s.heroine->Draw(gpu::Matrix::Identity(), -1, 1.0f);
}

// One frame of the stage's 3D passes for these two models: camera, cascades into the atlas,
// then the shadowed scene pass; the read-back of a pixel waits for the renderer.
void DrawFrame(Scene& s) {
    Graphics* g = gApp->graphics;
    gpu::Device* d = g->device;
    g->SetCamera({0, 3, -6}, {0, 1, 0}, {0, 1, 0});
    g->lightTarget = g->lightFocus = {0, 1, 0};
    g->lightPosition = g->lightTarget + g->lightOffset;
    g->ComputeCascadeSplits();
    d->SetRenderTarget(0, g->shadowSurface);
    d->SetDepthSurface(g->shadowDepth);
    d->States().zEnable = d->States().zWrite = true;
    d->Clear(gpu::kClearTarget | gpu::kClearZBuffer, 0xffffffffu, 1, 0);
    g->currentShader = g->shadowShader;
    for (int i = 0; i < g->cascadeCount; ++i) {
        g->ComputeFrustumSlice(g->splits[i], g->splits[i + 1], 1.1f);
        g->ComputeShadowMatrices();
        g->lightTexMatrices[i] = g->lightView * g->lightProjection * g->atlasTexMatrices[i];
        g->shadowShader->effect->SetMatrix(g->shadowShader->matVP,
                                           g->lightView * g->lightProjection * g->halfTexel);
        d->SetViewport(g->atlasViewports[i]);
        DrawModels(s);
    }
    for (BaseShader* sh : {g->lambertShader, g->toonShader}) {
        sh->effect->SetMatrix(sh->matVP, g->view * g->projection);
        sh->effect->SetMatrixArray(sh->matLPB, g->lightTexMatrices, 4);
        sh->effect->SetInt(sh->nSplit, g->cascadeCount);
        sh->effect->SetVector(sh->vSplitDist, {g->splits[1], g->splits[2], g->splits[3], g->splits[4]});
    }
    d->SetRenderTarget(0, g->subSurfaces[0]);
    d->SetDepthSurface(g->mainDepth);
    d->Clear(gpu::kClearTarget | gpu::kClearZBuffer, 0xff000000u, 1, 0);
    d->SetTexture(1, g->shadowTexture);
    g->currentShader = g->lambertShader;
    s.block->Draw(gpu::Matrix::Identity(), -1, 1.0f);
    g->currentShader = g->toonShader;
    s.heroine->Draw(gpu::Matrix::Identity(), -1, 1.0f);
    d->SetTexture(1, nullptr);
    std::vector<uint32_t> pixels;
    int w, h;
    d->ReadPixels(g->reductionSurfaces[0], pixels, w, h);
    benchmark::DoNotOptimize(pixels.data());
}

// The first frames compile and link the shaders the passes use; they are drawn before the
// timed loop, which then reports the submitting thread's own CPU time per frame beside the
// wall time (the renderer's worker threads are not part of it).
void DrawHeroineAndBlock(benchmark::State& state) {
    Scene& s = Shared();
    if (!s.ok) {
        state.SkipWithError("needs a display and the built packs (run under Xvfb after the packs target)");
        return;
    }
    for (int i = 0; i < kWarmUpFrames; ++i) DrawFrame(s);
    double cpuStart = bench::ThreadCpuMs();
    for (auto _ : state) DrawFrame(s);
    double cpu = bench::ThreadCpuMs() - cpuStart;
    state.counters["submit CPU ms"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(DrawHeroineAndBlock)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
