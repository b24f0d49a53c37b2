// One frame of the demo stage in play with the heroine and 32 Golems chasing her, as the game
// runs it: the tick (agents, effects, physics) and the drawing of the frame, each in the CPU
// time of the thread that runs it. The software renderer rasterises on its own threads, so the
// drawing thread's time is the submission without the rasterisation. Needs a display (run
// under Xvfb after building the packs).
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "engine/App.h"
#include "engine/Config.h"
#include "engine/PackFile.h"
#include "engine/graphics/Graphics.h"
#include "engine/model/ModelContext.h"
#include "engine/physics/Physics.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Sprite.h"
#include "platform/gpu/Texture.h"
#include "platform/os/FileSystem.h"
#include "platform/os/OsWindow.h"
#include "platform/os/Thread.h"
#include "platform/physics/Scene.h"
#include "stage/MainPhase.h"
#include "stage/PlayerStatus.h"
#include "stage/agent/EnemyAgent.h"
#include "stage/agent/PlayerAgent.h"

namespace {

const int32_t kEnemies = 32;
const int kWarmUpFrames = 10;

// The application the game thread sees: window, software device, packs, physics and a reaper
// for the loader threads beside the benchmark's thread.
struct Frame {
    os::OsWindow window;
    MainPhase* stage = nullptr;
    std::thread reaper;
    std::atomic<bool> stop{false};
    std::string error;
};

bool OpenApp(Frame& f) {
    std::string build = bench::BuildFolder();
    gApp = new App;
    gApp->status = new PlayerStatus;
    gApp->status->chapter = 1;
    gApp->loadLock = new std::mutex;
    gApp->config = new Config(build + "/bench-QM.ini");
    Config* c = gApp->config;
    f.error = bench::StartGraphics(f.window, c->RenderWidth, c->RenderHeight, true);
    if (!f.error.empty())
        return false;
    gApp->physics = new Physics;
    if (!gApp->physics->Init()) {
        f.error = "no physics SDK";
        return false;
    }
    f.reaper = std::thread([&f] {
        while (!f.stop.load()) {
            gApp->ReapThreads();
            os::SleepMs(1);
        }
    });
    return true;
}

// Everything the run made goes before its window does: a device left behind with its context
// on a closed window stops the next run in the process with an X error.
void CloseApp(Frame& f) {
    if (f.reaper.joinable()) {
        f.stop = true;
        f.reaper.join();
    }
    f.stage = nullptr;  // the App deletes its phase
    delete gApp;
    gApp = nullptr;
    ClearPackDirectory();
}

// The started chapter with its own agents replaced by the heroine and 32 chasing Golems
// around her.
void Populate(Frame& f) {
    MainPhase* stage = new MainPhase;
    f.stage = stage;
    gApp->mainPhase = stage;
    stage->Init();
    stage->ResetStage();
    stage->StartStage();
    stage->state = kStagePlay;
    // Every map part in place before the first tick, however slow the machine (or a profiler
    // running the benchmark): parts that arrive during the ticks change where the crowd walks.
    for (int i = 0; i < 120000 && stage->map->loaders.load() > 0; ++i) os::SleepMs(1);
    // The stage's own release waits for models still loading on their threads.
    stage->ReleaseAgents();
    PlayerAgent* heroine = new PlayerAgent;
    heroine->pos[0] = 5;
    heroine->pos[2] = -5;
    stage->agents[0] = heroine;
    heroine->Load(0);
    for (int32_t slot = 1; slot <= kEnemies; ++slot) {
        EnemyAgent* golem = new EnemyAgent;
        golem->slot = slot;
        golem->pos[0] = 1.0f + 1.1f * float((slot - 1) % 8);
        golem->pos[2] = -1.0f - 1.1f * float((slot - 1) / 8);
        stage->agents[slot] = golem;
        golem->Init("Golem", 0, 0);
        golem->state = 3;  // the chase
    }
}

// The stage's own camera, held on the crowd: from behind the heroine, a little above, looking at
// the Golems around her. The stage camera of the chapter's opening looks elsewhere, so without
// this every Golem is out of view.
void AimCameraAtCrowd(MainPhase& stage) {
    const BaseAgent* heroine = stage.agents[0];
    if (!heroine)
        return;
    for (int i = 0; i < 3; ++i) {
        stage.cameraTarget[i] = stage.cameraTargetDest[i] = heroine->pos[i];
        stage.cameraEye[i] = stage.cameraEyeDest[i] = heroine->pos[i];
    }
    stage.cameraTarget[1] = stage.cameraTargetDest[1] = heroine->pos[1] + 0.8f;
    stage.cameraEye[1] = stage.cameraEyeDest[1] = heroine->pos[1] + 2.5f;
    stage.cameraEye[2] = stage.cameraEyeDest[2] = heroine->pos[2] - 7.0f;
}

void RunFrames(benchmark::State& state, bool crowdInView) {
    Frame f;
    if (!OpenApp(f)) {
        state.SkipWithError(f.error.c_str());
        CloseApp(f);
        return;
    }
    Populate(f);
    for (int i = 0; i < kWarmUpFrames; ++i) {
        if (crowdInView)
            AimCameraAtCrowd(*f.stage);
        f.stage->Update();
        f.stage->Draw();
        gApp->graphics->device->Present();
    }
    double tick = 0, draw = 0, simulated = 0;
    std::vector<double> ticks;
    for (auto _ : state) {
        if (crowdInView)
            AimCameraAtCrowd(*f.stage);
        double t0 = bench::ThreadCpuMs();
        f.stage->Update();
        double t1 = bench::ThreadCpuMs();
        f.stage->Draw();
        double t2 = bench::ThreadCpuMs();
        // Presenting waits for the renderer's threads; it is neither tick nor submission.
        gApp->graphics->device->Present();
        tick += t1 - t0;
        ticks.push_back(t1 - t0);
        draw += t2 - t1;
        phys::Scene* scene = CurrentPhysicsScene();
        simulated += scene ? double(scene->SoftBodyCount()) : 0.0;
    }
    double n = double(state.iterations());
    state.counters["tick_cpu_ms"] = tick / n;
    // The median tick: on a shared machine a few ticks that lost the core to others move the
    // mean, hardly the median.
    if (!ticks.empty()) {
        std::nth_element(ticks.begin(), ticks.begin() + ptrdiff_t(ticks.size() / 2), ticks.end());
        state.counters["tick_median_cpu_ms"] = ticks[ticks.size() / 2];
    }
    state.counters["draw_submit_cpu_ms"] = draw / n;
    // Cloths in the simulation, on average: every one, in view or not.
    state.counters["simulated_cloths"] = simulated / n;
    CloseApp(f);
}

// As the chapter's opening camera leaves it: the crowd is out of view, its capes simulated
// all the same.
void StageFrameHeroineAnd32Enemies(benchmark::State& state) {
    RunFrames(state, false);
}
BENCHMARK(StageFrameHeroineAnd32Enemies)->Unit(benchmark::kMillisecond)->Iterations(60);

// The camera on the crowd: every Golem's cape is simulated and drawn.
void StageFrameHeroineAnd32EnemiesInView(benchmark::State& state) {
    RunFrames(state, true);
}
BENCHMARK(StageFrameHeroineAnd32EnemiesInView)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

BENCHMARK_MAIN();
