// Threads over the C++ standard library.
#include "platform/os/Thread.h"

#include <sched.h>

#include <chrono>
#include <system_error>

namespace os {

static std::atomic<uint32_t> gNextThreadId{1};

Thread::Thread() : finished_(true), exitCode_(0), id_(0) {}

Thread::~Thread() { Join(); }

bool Thread::Start(ThreadProc proc, void* arg) {
    if (thread_.joinable()) {
        return false;
    }
    finished_.store(false, std::memory_order_release);
    id_ = gNextThreadId.fetch_add(1);
    try {
        thread_ = std::thread([this, proc, arg] {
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

}  // namespace os
