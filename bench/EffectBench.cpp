// 256 live effect instances of the demo's enemy-shot and shot types: one frame of Proc calls,
// and one effect pass of Draw calls (vertices built, the device left out).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/App.h"
#include "engine/PackFile.h"
#include "engine/graphics/Graphics.h"
#include "platform/os/FileSystem.h"
#include "stage/MainPhase.h"
#include "stage/PlayerStatus.h"
#include "stage/effect/EffectDrawPath.h"
#include "stage/effect/EffectInstance.h"
#include "stage/effect/SpawnEffect.h"

namespace {

// A stage with the built pack's effect types and 256 instances that never end.
bool OpenStage() {
    std::string game = os::FolderOf(os::FolderOf(os::ProgramPath())) + "/game/QM_Pack.dat";
    int s = OpenPackStream(game.c_str());
    if (s < 0 || !ReadPackDirectory(s, 1))
        return false;
    gApp = new App;
    gApp->status = new PlayerStatus;
    gApp->graphics = new Graphics;
    gApp->mainPhase = new MainPhase;
    gApp->mainPhase->LoadEffectTypes();
    for (int i = 0; i < kEffectInstances; ++i) {
        int32_t slot = SpawnEffect(i % 2 ? "HitSpark" : "MonsterDeadA", float(i), 0, 0, 0, 0, 0);
        if (slot < 0)
            return false;
    }
    return true;
}

void CloseStage() {
    delete gApp;
    gApp = nullptr;
    ClearPackDirectory();
}

// Keeps every instance alive and at the same age.
void Rewind(MainPhase& stage) {
    for (EffectInstance* instance : stage.effectInstances) {
        if (instance) {
            instance->counter = 5;
            instance->state = 0;
        }
    }
}

void BM_EffectProc(benchmark::State& state) {
    if (!OpenStage()) {
        state.SkipWithError("build the packs target first");
        return;
    }
    MainPhase& stage = *gApp->mainPhase;
    for (auto _ : state) {
        Rewind(stage);
        stage.UpdateEffects();
    }
    CloseStage();
}
BENCHMARK(BM_EffectProc)->Unit(benchmark::kMicrosecond);

void BM_EffectDraw(benchmark::State& state) {
    if (!OpenStage()) {
        state.SkipWithError("build the packs target first");
        return;
    }
    MainPhase& stage = *gApp->mainPhase;
    size_t vertices = 0;
    SetEffectDrawCapture([&](const EffectDrawCall& call) { vertices += call.vertices->size(); });
    Rewind(stage);
    for (auto _ : state) stage.DrawEffectInstances();
    SetEffectDrawCapture(nullptr);
    state.counters["vertices/pass"] = benchmark::Counter(double(vertices) / double(state.iterations()));
    CloseStage();
}
BENCHMARK(BM_EffectDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
