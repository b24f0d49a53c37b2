/*
 * Turns a stream of controller readings into single input events by comparing each good reading
 * with the one before it. Feed keeps the two latest readings and hands them to Detect, which has
 * no state of its own and looks for transitions, so an input that stays held is reported once.
 */
#include "BindingDetector.h"

#include <cstdlib>

#include "platform/input/Binding.h"

namespace {

const int32_t kAxisThreshold = 512;
const uint32_t kCentredLow = 0xFFFF;

int32_t AxisValue(const input::JoyState& s, int axis) {
    const int32_t values[input::kJoyAxes] = {s.lX, s.lY, s.lZ, s.lRx, s.lRy, s.lRz};
    return values[axis];
}

bool Beyond(int32_t value) {
    // Widened to 64 bits first, because the absolute value of the lowest int32_t does not fit in
    // 32 bits.
    return std::abs(static_cast<int64_t>(value)) >= kAxisThreshold;
}

}  // namespace

BindingDetector::BindingDetector() : previous_{}, current_{}, seeded_(false) {}

BindingDetector::~BindingDetector() {}

BindingDetector::Candidate BindingDetector::Feed(bool readOk, const input::JoyState& state) {
    Candidate none = {false, -1, -1};
    if (!readOk) {
        return none;
    }
    if (!seeded_) {
        previous_ = state;
        current_ = state;
        seeded_ = true;
        return none;
    }
    previous_ = current_;
    current_ = state;
    return Detect(previous_, current_);
}

int BindingDetector::HatDirection(uint32_t value) {
    if ((value & 0xFFFF) == kCentredLow) {
        return -1;
    }
    // The quarters are centred on the directions, in hundredths of a degree: 4499 is still up,
    // 4500 is right and 31500 is up again.
    if (value < 4500 || (value >= 31500 && value < 36000)) {
        return 0;
    }
    if (value < 13500) {
        return 1;
    }
    if (value < 22500) {
        return 2;
    }
    if (value < 31500) {
        return 3;
    }
    return -1;
}

BindingDetector::Candidate BindingDetector::Detect(const input::JoyState& previous,
                                                   const input::JoyState& current) {
    Candidate c = {false, -1, -1};
    for (int b = 0; b < input::kJoyButtons && !c.found; ++b) {
        if ((current.buttons[b] & input::kPressed) && !(previous.buttons[b] & input::kPressed)) {
            c = {true, b, -1};
        }
    }
    for (int p = 0; p < input::kJoyHats && !c.found; ++p) {
        int now = HatDirection(current.pov[p]);
        if (now >= 0 && HatDirection(previous.pov[p]) < 0) {
            c = {true, input::kHatBase + 4 * p + now, -1};
        }
    }
    // Runs even when a button or hat was found, and overwrites it. Axis 1 going from 0 to -600
    // gives kAxisBase + 3 and axis 1.
    for (int a = 0; a < input::kJoyAxes; ++a) {
        int32_t value = AxisValue(current, a);
        if (Beyond(value) && !Beyond(AxisValue(previous, a))) {
            c = {true, input::kAxisBase + 2 * a + (value < 0 ? 1 : 0), a};
            break;
        }
    }
    return c;
}
