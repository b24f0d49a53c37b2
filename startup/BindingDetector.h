// Finds the controller input the player just gave, from successive readings of the controller:
// a button going down, else a hat starting to show a direction, else an axis crossing half of
// its range (the axis wins over a button or hat of the same reading).
#pragma once

#include <cstdint>

#include "platform/input/JoyState.h"

class BindingDetector {
public:
    struct Candidate {
        bool found;
        int32_t binding;  // button binding code (platform/input/Binding.h)
        int32_t axis;     // the axis that moved, or -1
    };

    BindingDetector();
    virtual ~BindingDetector();

    // Next reading. A failed read detects nothing and keeps the last good reading; the first good
    // reading only seeds the comparison, so a button held or a trigger resting away from the
    // centre at start is no fresh input.
    Candidate Feed(bool readOk, const input::JoyState& state);
    void Reset() { seeded_ = false; }

    // The candidate between two readings.
    static Candidate Detect(const input::JoyState& previous, const input::JoyState& current);
    // Hat direction 0 up, 1 right, 2 down, 3 left, or -1 (centred or out of range).
    static int HatDirection(uint32_t value);

private:
    input::JoyState previous_;
    input::JoyState current_;
    bool seeded_;
};
