// The demo chapter's stage: building it (description, event script, start blocks, stage
// start) and one play frame with no agents, without and with the physics scene.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// 255 Golems in slots 1 to 255 on the started demo blocks, in a grid, each walking 5 m along x.
void Place255Golems(MainPhase* stage) {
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
}

// FNV-1a over what an agent update leaves: place, motion, orientation, state and counters.
class AgentChecksum {
public:
    template <typename T>
    void Add(const T& value) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(&value);
        for (size_t i = 0; i < sizeof value; ++i) hash_ = (hash_ ^ p[i]) * 1099511628211ull;
    }
    void AddAgent(const BaseAgent& a) {
        Add(a.pos);
        Add(a.vel);
        Add(a.acc);
        Add(a.ypr);
        Add(a.rotation);
        Add(a.state);
        Add(a.counter);
        Add(a.onGround);
        Add(a.groundHits);
        Add(a.motionFrame);
        Add(a.breathFrame);
        Add(a.boundsCentre);
        Add(a.boundsHalfExtent);
        Add(a.attackCooldown);
        Add(a.flash);
        Add(a.invincible);
        Add(a.removeRequest);
    }
    uint64_t Value() const { return hash_; }

private:
    uint64_t hash_ = 14695981039346656037ull;
};

// The agents' end state after a fixed run of updates, so a faster update can be checked to
// leave every agent where the slower one did: fails when the checksum differs from the one
// taken before the update was made faster.
const int kChecksumFrames = 180;
const uint64_t kAgentChecksum = 0x4f6ba287e6267273ull;

void StageFrame255AgentsChecksum(benchmark::State& state) {
    Bench b;
    if (!OpenWithPhysics(b, state))
        return;
    MainPhase* stage = b.Start();
    SettleAndRelease(stage);
    Place255Golems(stage);
    uint64_t value = 0;
    for (auto _ : state) {
        for (int i = 0; i < kChecksumFrames; ++i) stage->UpdateAgents();
        AgentChecksum sum;
        for (int32_t slot = 1; slot < kAgentSlots; ++slot) {
            if (stage->agents[slot])
                sum.AddAgent(*stage->agents[slot]);
        }
        value = sum.Value();
    }
    std::printf("255 agents after %d updates: checksum %016llx\n", kChecksumFrames,
                static_cast<unsigned long long>(value));
    // Two halves: a counter is a double, which holds 32 bits exactly.
    state.counters["checksum_hi"] = double(value >> 32);
    state.counters["checksum_lo"] = double(value & 0xffffffffu);
    if (value != kAgentChecksum)
        state.SkipWithError("the agents end elsewhere than before (checksum differs)");
    b.End(stage);
    b.Close();
}
BENCHMARK(StageFrame255AgentsChecksum)->Iterations(1);

// The median of a list of samples (the list is reordered).
double Median(std::vector<double>& samples) {
    if (samples.empty())
        return 0;
    size_t mid = samples.size() / 2;
    std::nth_element(samples.begin(), samples.begin() + long(mid), samples.end());
    return samples[mid];
}

// Holds the calling thread on one core of those it may use (the first), so the update and the
// floor beside it meet the same core, its caches and its neighbours; the old set comes back at
// the end.
class OneCore {
public:
    OneCore() {
        held_ = sched_getaffinity(0, sizeof old_, &old_) == 0;
        if (!held_)
            return;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &old_)) {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(cpu, &one);
                held_ = sched_setaffinity(0, sizeof one, &one) == 0;
                core_ = cpu;
                return;
            }
        }
        held_ = false;
    }
    ~OneCore() {
        if (held_)
            sched_setaffinity(0, sizeof old_, &old_);
    }
    int Core() const { return held_ ? core_ : -1; }

private:
    cpu_set_t old_{};
    bool held_ = false;
    int core_ = -1;
};

// The floor: the 255 state calls alone, as the update makes them.
void CallStatesAlone(MainPhase* stage) {
    for (int32_t slot = 1; slot < kAgentSlots; ++slot) {
        BaseAgent* a = stage->agents[slot];
        gCurrentAgentSlot = slot;
        int32_t s0 = a->state, c0 = a->counter;
        a->CallStateFunction(
            {{"State", double(s0)}, {"Counter", double(c0)}, {"OnGround", double(a->onGround)}},
            {{"State", &s0}, {"Counter", &c0}});
    }
}

// The same 255 Golems: one agent update a frame (script, pose, push-out, ground test) against
// the 255 state calls alone, both in the thread's CPU time. The ratio of the two is the agents'
// mechanics beside their scripts; the goal is at most 2. Both run on one core, taking turns
// which goes first, and each iteration gives one ratio: `ratio` is their median, so a turn
// that lost the core or met a busy neighbour moves it little.
void StageFrame255Agents(benchmark::State& state) {
    Bench b;
    if (!OpenWithPhysics(b, state))
        return;
    MainPhase* stage = b.Start();
    // Only the 255 Golems run.
    SettleAndRelease(stage);
    Place255Golems(stage);
    OneCore pinned;
    std::vector<double> updates, calls, ratios;
    bool updateFirst = true;
    for (auto _ : state) {
        double t0 = bench::ThreadCpuMs();
        if (updateFirst)
            stage->UpdateAgents();
        else
            CallStatesAlone(stage);
        double t1 = bench::ThreadCpuMs();
        if (updateFirst)
            CallStatesAlone(stage);
        else
            stage->UpdateAgents();
        double t2 = bench::ThreadCpuMs();
        double update = updateFirst ? t1 - t0 : t2 - t1;
        double call = updateFirst ? t2 - t1 : t1 - t0;
        updates.push_back(update);
        calls.push_back(call);
        if (call > 0)
            ratios.push_back(update / call);
        updateFirst = !updateFirst;
    }
    state.counters["update_ms"] = Median(updates);
    state.counters["calls_ms"] = Median(calls);
    state.counters["ratio"] = Median(ratios);
    state.counters["core"] = pinned.Core();
    b.End(stage);
    b.Close();
}
BENCHMARK(StageFrame255Agents)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
