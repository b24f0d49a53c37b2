// The game thread's tick wait as the game runs it (the frame schedule, then sleeping until
// shortly before the tick is due and spinning on the clock for the rest): over 600 ticks, how
// far after its due time each tick starts, and the share of a core the waiting thread uses.
// TickStartSpread/0 runs on the machine as it is; /1 with one busy thread per core beside it.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/Clock.h"
#include "engine/FrameSchedule.h"
#include "platform/os/Thread.h"

namespace {

double ThreadCpuMs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1.0e6;
}

// Threads that keep every core busy while they live.
class BusyLoad {
public:
    explicit BusyLoad(bool on) : stop_(false) {
        unsigned n = on ? std::thread::hardware_concurrency() : 0;
        for (unsigned i = 0; i < n; ++i) {
            threads_.emplace_back([this] {
                volatile uint64_t x = 0;
                while (!stop_.load(std::memory_order_relaxed)) x = x + 1;
            });
        }
    }
    virtual ~BusyLoad() {
        stop_ = true;
        for (std::thread& t : threads_) t.join();
    }

private:
    std::atomic<bool> stop_;
    std::vector<std::thread> threads_;
};

void TickStartSpread(benchmark::State& state) {
    const int kTicks = 600;
    BusyLoad load(state.range(0) != 0);
    std::vector<double> late;
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        late.clear();
        FrameSchedule schedule;
        schedule.Start(GetTimeMs());
        double cpuStart = ThreadCpuMs();
        double wallStart = GetTimeMs();
        for (int tick = 0; tick < kTicks; ++tick) {
            double due = schedule.next;
            bool reset = false;
            for (;;) {
                double now = GetTimeMs();
                if (schedule.BeginPass(now, false, reset, false)) {
                    late.push_back(now - due);
                    break;
                }
                os::WaitTowards(schedule.next - GetTimeMs());
            }
            schedule.AfterUpdate(GetTimeMs(), reset);
            schedule.EndTick(GetTimeMs(), true, 0, false, false);
        }
        cpu = ThreadCpuMs() - cpuStart;
        wall = GetTimeMs() - wallStart;
    }
    std::sort(late.begin(), late.end());
    size_t within =
        static_cast<size_t>(std::count_if(late.begin(), late.end(), [](double d) { return d <= 1.0; }));
    state.counters["within 1 ms %"] = 100.0 * static_cast<double>(within) / static_cast<double>(late.size());
    state.counters["p50 late ms"] = late[late.size() / 2];
    state.counters["p99 late ms"] = late[late.size() * 99 / 100];
    state.counters["max late ms"] = late.back();
    state.counters["cores"] = cpu / wall;
}
BENCHMARK(TickStartSpread)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
