// The demo chapter's stage: building it (description, event script, start blocks, stage
// start) and one play frame with no agents, without and with the physics scene.
#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "BenchSupport.h"
#include "engine/App.h"
#include "engine/PackFile.h"
#include "engine/physics/Physics.h"
#include "platform/os/FileSystem.h"
#include "platform/os/Thread.h"
#include "platform/physics/Scene.h"
#include "stage/MainPhase.h"
#include "stage/PlayerStatus.h"
#include "stage/agent/EnemyAgent.h"

namespace {

// An application with the built pack mounted and a reaper beside the benchmark's thread, as
// the message loop runs it beside the game thread.
class Bench {
public:
    bool Open() {
        std::string game = os::FolderOf(os::FolderOf(os::ProgramPath())) + "/game/QM_Pack.dat";
        int s = OpenPackStream(game.c_str());
        if (s < 0 || !ReadPackDirectory(s, 1))
            return false;
        gApp = new App;
        gApp->status = new PlayerStatus;
        gApp->status->chapter = 1;
        gApp->loadLock = new std::mutex;
        reaper = std::thread([this] {
            while (!stop.load()) {
                gApp->ReapThreads();
                os::SleepMs(1);
            }
        });
        return true;
    }
    void Close() {
        stop = true;
        reaper.join();
        delete gApp;
        gApp = nullptr;
        ClearPackDirectory();
    }
    // A started stage: what the INIT thread and the stage start do, without the loading frames.
    MainPhase* Start() {
        MainPhase* stage = new MainPhase;
        gApp->mainPhase = stage;
        stage->Init();
        stage->ResetStage();
        stage->StartStage();
        stage->state = kStagePlay;
        return stage;
    }
    void End(MainPhase* stage) {
        gApp->mainPhase = nullptr;
        delete stage;
    }

    std::thread reaper;
    std::atomic<bool> stop{false};
};

void LoadDemoStage(benchmark::State& state) {
    Bench b;
    if (!b.Open()) {
        state.SkipWithError("build the packs target first (no QM_Pack.dat)");
        return;
    }
    for (auto _ : state) {
        MainPhase* stage = b.Start();
        benchmark::DoNotOptimize(stage->map);
        state.PauseTiming();
        b.End(stage);
        state.ResumeTiming();
    }
    b.Close();
}
BENCHMARK(LoadDemoStage)->Unit(benchmark::kMillisecond);

void StageFrameNoAgents(benchmark::State& state) {
    Bench b;
    if (!b.Open()) {
        state.SkipWithError("build the packs target first (no QM_Pack.dat)");
        return;
    }
    MainPhase* stage = b.Start();
    for (auto _ : state) {
        stage->Update();
        benchmark::DoNotOptimize(stage->counter);
    }
    b.End(stage);
    b.Close();
}
BENCHMARK(StageFrameNoAgents);

// Opens the bench with the physics SDK, so the stage builds its scene; false (and skipped) without.
bool OpenWithPhysics(Bench& b, benchmark::State& state) {
    if (!b.Open()) {
        state.SkipWithError("build the packs target first (no QM_Pack.dat)");
        return false;
    }
    gApp->physics = new Physics;
    if (!gApp->physics->Init()) {
        state.SkipWithError("no physics SDK");
        b.Close();
        return false;
    }
    return true;
}

// Ticks the stage once per benchmark iteration, then reports the scene's actor count.
void RunTicks(benchmark::State& state, MainPhase* stage) {
    for (auto _ : state) {
        stage->Update();
        benchmark::DoNotOptimize(stage->counter);
    }
    phys::Scene* scene = CurrentPhysicsScene();
    state.counters["actors"] = scene ? static_cast<double>(scene->ActorCount()) : 0.0;
}

// Lets the started stage's map parts load and its agents settle, then takes the chapter's own
// heroine and Golem out (the stage's release waits for models still loading).
void SettleAndRelease(MainPhase* stage) {
    for (int i = 0; i < 1000 && stage->map->loaders.load() > 0; ++i) os::SleepMs(1);
    for (int i = 0; i < 10; ++i) stage->Update();
    stage->ReleaseAgents();
}

// The same frame as the game runs it: with the physics SDK, so the stage builds its scene and
// every tick steps it. The map's bodies never move, so they rest and the step skips them.
void StageFrameWithPhysics(benchmark::State& state) {
    Bench b;
    if (!OpenWithPhysics(b, state))
        return;
    MainPhase* stage = b.Start();
    if (!CurrentPhysicsScene()) {
        state.SkipWithError("the stage made no physics scene");
    }
    RunTicks(state, stage);
    b.End(stage);
    b.Close();
}
BENCHMARK(StageFrameWithPhysics);

// The stage's own scene with no agents in it: the map's bodies alone, resting, and the stage's
// tick around them. Its instruction count is the one to compare with a tick that re-saved every
// map body (valgrind --tool=callgrind counts them where the machine has no counters).
void StageFrameMapOnly(benchmark::State& state) {
    Bench b;
    if (!OpenWithPhysics(b, state))
        return;
    MainPhase* stage = b.Start();
    SettleAndRelease(stage);
    RunTicks(state, stage);
    b.End(stage);
    b.Close();
}
BENCHMARK(StageFrameMapOnly);

// 255 Golems in slots 1 to 255 on the started demo blocks: one agent update a frame (script,
// pose, push-out, ground test) against the 255 state calls alone, both in the thread's CPU
// time. The ratio of the two is the agents' mechanics beside their scripts; the goal is at
// most 3.
void StageFrame255Agents(benchmark::State& state) {
    Bench b;
    if (!OpenWithPhysics(b, state))
        return;
    MainPhase* stage = b.Start();
    // Only the 255 Golems run.
    SettleAndRelease(stage);
    for (int32_t slot = 1; slot < kAgentSlots; ++slot) {
        EnemyAgent* golem = new EnemyAgent;
        golem->slot = slot;
        golem->pos[0] = 1.0f + 1.1f * float((slot - 1) % 16);
        golem->pos[2] = -1.0f - 1.1f * float((slot - 1) / 16);
        golem->destPos[0] = golem->pos[0] + 5;
        golem->destPos[2] = golem->pos[2];
        stage->agents[slot] = golem;
        golem->Init("Golem", 0, 0);
    }
    double updates = 0, calls = 0;
    for (auto _ : state) {
        double t0 = bench::ThreadCpuMs();
        stage->UpdateAgents();
        double t1 = bench::ThreadCpuMs();
        for (int32_t slot = 1; slot < kAgentSlots; ++slot) {
            BaseAgent* a = stage->agents[slot];
            gCurrentAgentSlot = slot;
            int32_t s0 = a->state, c0 = a->counter;
            a->CallStateFunction(
                {{"State", double(s0)}, {"Counter", double(c0)}, {"OnGround", double(a->onGround)}},
                {{"State", &s0}, {"Counter", &c0}});
        }
        double t2 = bench::ThreadCpuMs();
        updates += t1 - t0;
        calls += t2 - t1;
    }
    double n = double(state.iterations());
    state.counters["update_ms"] = updates / n;
    state.counters["calls_ms"] = calls / n;
    state.counters["ratio"] = calls > 0 ? updates / calls : 0;
    b.End(stage);
    b.Close();
}
BENCHMARK(StageFrame255Agents)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
