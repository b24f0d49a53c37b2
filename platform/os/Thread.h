// A started thread with an exit code, standing in for a thread handle: the owner can ask
// whether it is still active, and joins it when it has ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace os {

using ThreadProc = uint32_t (*)(void*);

class Thread {
public:
    Thread();
    virtual ~Thread();

    // Starts proc(arg) at once; false when the system refuses a new thread.
    bool Start(ThreadProc proc, void* arg);
    bool IsActive() const { return !finished_.load(std::memory_order_acquire); }
    uint32_t ExitCode() const { return exitCode_; }
    uint32_t Id() const { return id_; }
    // Waits for the end of the thread (at once when it has ended).
    void Join();

private:
    std::thread thread_;
    std::atomic<bool> finished_;
    uint32_t exitCode_;
    uint32_t id_;
};

// Gives the rest of the time slice to other threads (the zero sleep of busy waits).
void YieldThread();
void SleepMs(unsigned ms);

}  // namespace os
