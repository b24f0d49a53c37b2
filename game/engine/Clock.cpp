// Clocks over the monotonic system clock.
#include "engine/Clock.h"

#include <time.h>

// Both functions read the monotonic clock, so setting the system's date or time does not disturb
// intervals.
double GetTimeMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1.0e6;
}

uint32_t TimeGetTime() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    // The cast keeps the low 32 bits, so the count wraps after about 49.7 days.
    return static_cast<uint32_t>(ms);
}
