// Threads over the C++ standard library.
#include "platform/os/Thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <system_error>

namespace os {

static std::atomic<uint32_t> gNextThreadId{1};

Thread::Thread() : finished_(true), exitCode_(0), id_(0) {}

Thread::~Thread() {
    Join();
}

bool Thread::Start(ThreadProc proc, void* arg, const char* name, ThreadEndNotice onEnd) {
    if (thread_.joinable()) {
        return false;
    }
    finished_.store(false, std::memory_order_release);
    id_ = gNextThreadId.fetch_add(1);
    try {
        std::string threadName = name ? name : "";
        thread_ = std::thread([this, proc, arg, threadName, onEnd] {
            if (!threadName.empty()) {
                NameCurrentThread(threadName.c_str());
            }
            exitCode_ = proc(arg);
            finished_.store(true, std::memory_order_release);
            // The owner may join and delete this object from here on: only the copies held
            // by the thread's own function are used.
            if (onEnd) {
                onEnd();
            }
        });
    } catch (const std::system_error&) {
        finished_.store(true, std::memory_order_release);
        id_ = 0;
        return false;
    }
    return true;
}

void Thread::Join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void YieldThread() {
    sched_yield();
}

void SleepMs(unsigned ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace {

// The scheduler's request block for a thread's own time slice (sched_setattr).
struct SliceRequest {
    uint32_t size;
    uint32_t policy;
    uint64_t flags;
    int32_t nice;
    uint32_t priority;
    uint64_t runtimeNs;  // for the normal policy: the slice the thread asks for
    uint64_t deadlineNs;
    uint64_t periodNs;
};

// A waking thread whose slice is shorter than the running one's takes the processor at
// once instead of waiting out that slice (milliseconds beside busy threads). Systems that
// do not know the request keep the default slice.
const uint64_t kWaitingThreadSliceNs = 300000;

// Once per waiting thread: the system may otherwise delay a sleep's end by its default timer
// slack (50 µs) to batch wake-ups, a systematic lateness at every tick; and the thread asks
// for a short slice so its wake-ups are not queued behind other threads' slices.
void PrepareWaitingThread() {
    thread_local bool prepared = false;
    if (!prepared) {
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        SliceRequest request;
        memset(&request, 0, sizeof request);
        request.size = sizeof request;
        request.policy = SCHED_OTHER;
        request.nice = getpriority(PRIO_PROCESS, 0);
        request.runtimeNs = kWaitingThreadSliceNs;
        // A thread the user moved to another policy keeps it.
        if (sched_getscheduler(0) == SCHED_OTHER) {
            syscall(SYS_sched_setattr, 0, &request, 0U);
        }
        prepared = true;
    }
}

}  // namespace

void WaitTowards(double remainingMs) {
    if (remainingMs <= kSpinStretchMs) {
        // The last stretch is held on the processor: a yield under load hands the rest of a
        // scheduler slice (milliseconds) to whatever else is runnable.
        timespec start, now;
        clock_gettime(CLOCK_MONOTONIC, &start);
        double spunMs = 0;
        do {
            clock_gettime(CLOCK_MONOTONIC, &now);
            spunMs = static_cast<double>(now.tv_sec - start.tv_sec) * 1000.0 +
                     static_cast<double>(now.tv_nsec - start.tv_nsec) / 1.0e6;
        } while (spunMs < remainingMs);
        return;
    }
    PrepareWaitingThread();
    double sleepMs = remainingMs - kSpinStretchMs;
    if (sleepMs > kLongestSleepMs) {
        sleepMs = kLongestSleepMs;
    }
    // An absolute end: the time spent getting here does not push the wake-up later.
    timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    long long ns = static_cast<long long>(until.tv_nsec) + static_cast<long long>(sleepMs * 1.0e6);
    until.tv_sec += static_cast<time_t>(ns / 1000000000LL);
    until.tv_nsec = static_cast<long>(ns % 1000000000LL);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

void NameCurrentThread(const char* name) {
    // Linux keeps 15 bytes and the terminator; longer names are refused, not cut.
    char shortName[16];
    strncpy(shortName, name, sizeof shortName - 1);
    shortName[sizeof shortName - 1] = 0;
    pthread_setname_np(pthread_self(), shortName);
}

}  // namespace os
