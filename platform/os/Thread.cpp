// Threads over the C++ standard library.
#include "platform/os/Thread.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <chrono>
#include <cstring>
#include <string>
#include <system_error>

namespace os {

static std::atomic<uint32_t> gNextThreadId{1};

Thread::Thread() : finished_(true), exitCode_(0), id_(0) {}

Thread::~Thread() { Join(); }

bool Thread::Start(ThreadProc proc, void* arg, const char* name) {
    if (thread_.joinable()) {
        return false;
    }
    finished_.store(false, std::memory_order_release);
    id_ = gNextThreadId.fetch_add(1);
    try {
        std::string threadName = name ? name : "";
        thread_ = std::thread([this, proc, arg, threadName] {
            if (!threadName.empty()) {
                NameCurrentThread(threadName.c_str());
            }
            exitCode_ = proc(arg);
            finished_.store(true, std::memory_order_release);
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

void YieldThread() { sched_yield(); }

void SleepMs(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void WaitTowards(double remainingMs) {
    if (remainingMs <= kYieldStretchMs) {
        sched_yield();
        return;
    }
    double sleepMs = remainingMs - kYieldStretchMs;
    if (sleepMs > kLongestSleepMs) {
        sleepMs = kLongestSleepMs;
    }
    timespec ts;
    ts.tv_sec = 0;
    ts.tv_nsec = static_cast<long>(sleepMs * 1.0e6);
    nanosleep(&ts, nullptr);
}

void NameCurrentThread(const char* name) {
    // Linux keeps 15 bytes and the terminator; longer names are refused, not cut.
    char shortName[16];
    strncpy(shortName, name, sizeof shortName - 1);
    shortName[sizeof shortName - 1] = 0;
    pthread_setname_np(pthread_self(), shortName);
}

}  // namespace os
