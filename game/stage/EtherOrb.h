// An ether pick-up dropped by a beaten enemy: it waits, flies out, then homes on the heroine.
#pragma once

#include <cstdint>

const int kEtherOrbTrail = 8;
const int32_t kOrbFree = 0;
const int32_t kOrbWaiting = 1;
const int32_t kOrbFlyingOut = 2;
const int32_t kOrbHoming = 3;

struct EtherOrb {
    float trail[kEtherOrbTrail][3];  // entry 0 is the orb itself
    float velocity[3];               // units per second
    int32_t timer;
    int32_t state;
    int32_t delay;  // frames of the waiting state
    int32_t age;    // frames since it started flying

    EtherOrb() : trail{}, velocity{0, 0, 0}, timer(0), state(kOrbFree), delay(0), age(0) {}
};
