// Auto-reset events over one shared condition variable, so a wait can cover several events.
#include "platform/audio/SoundEvent.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace audio {

namespace {
// Implements auto-reset events as flags guarded by one mutex, with one condition variable
// announcing changes to all of them. Signal sets a flag and wakes the waiters; WaitAny clears the
// flag it reports.
std::mutex& EventLock() {
    static std::mutex lock;
    return lock;
}
std::condition_variable& EventChanged() {
    static std::condition_variable changed;
    return changed;
}
}  // namespace

SoundEvent::SoundEvent() : set_(false) {}

SoundEvent::~SoundEvent() {}

void SoundEvent::Signal() {
    {
        std::lock_guard<std::mutex> hold(EventLock());
        set_ = true;
    }
    // Waiters for different events share the variable, so waking just one could pick a thread
    // whose event is not set.
    EventChanged().notify_all();
}

bool SoundEvent::Wait(unsigned timeoutMs) {
    SoundEvent* self = this;
    return WaitAny(&self, 1, timeoutMs) == 0;
}

// The lowest set index wins and other set events stay set for later waits. Null entries are
// skipped.
int SoundEvent::WaitAny(SoundEvent* const* events, int count, unsigned timeoutMs) {
    std::unique_lock<std::mutex> hold(EventLock());
    int fired = -1;
    auto anySet = [&] {
        for (int i = 0; i < count; ++i) {
            if (events[i] && events[i]->set_) {
                fired = i;
                return true;
            }
        }
        return false;
    };
    if (!EventChanged().wait_for(hold, std::chrono::milliseconds(timeoutMs), anySet)) {
        return -1;
    }
    events[fired]->set_ = false;
    return fired;
}

}  // namespace audio
