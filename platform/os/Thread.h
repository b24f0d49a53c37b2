// A started thread with an exit code, standing in for a thread handle: the owner can ask
// whether it is still active, and joins it when it has ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace os {

using ThreadProc = uint32_t (*)(void*);
using ThreadEndNotice = void (*)();

class Thread {
public:
    Thread();
    virtual ~Thread();

    // Starts proc(arg) at once; false when the system refuses a new thread. A name is shown
    // by the system's tools (profilers, top -H), cut to the length the system allows. onEnd,
    // when set, runs on the thread once it counts as ended (IsActive false), so an owner
    // that sleeps until told can be woken to join it.
    bool Start(ThreadProc proc, void* arg, const char* name = nullptr, ThreadEndNotice onEnd = nullptr);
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

// The last stretch before a due time that is waited by spinning on the clock instead of
// sleeping: a sleep can end late by the scheduler's wake-up delay, so sleeping right up to
// the due time would start ticks late.
const double kSpinStretchMs = 0.5;
// The longest single sleep of WaitTowards, so a caller sees its own flags soon.
const double kLongestSleepMs = 2.0;

// One step of waiting for a time remainingMs ahead: sleeps (to an absolute end, with the
// thread's timer slack made minimal) while the time is farther than the spin stretch, at
// most kLongestSleepMs at once, else spins on the clock until the time has come. The caller
// loops, re-reading its clock and flags, until its time has come.
void WaitTowards(double remainingMs);

// Names the calling thread for the system's tools, cut to what the system allows.
void NameCurrentThread(const char* name);

}  // namespace os
