// Millisecond clocks: GetTimeMs for frame timing (fractional, arbitrary origin) and the
// multimedia timer's 32-bit millisecond count.
#pragma once

#include <cstdint>

double GetTimeMs();
uint32_t TimeGetTime();
