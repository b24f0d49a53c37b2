// One reading of a game controller in the layout the game reads: six axis slots, four
// point-of-view hats in hundredths of a degree, 128 buttons (bit 7 = down).
#pragma once

#include <cstdint>

#include "platform/input/KeyCodes.h"

namespace input {

const int kJoyAxes = 6;  // X, Y, Z, RX, RY, RZ
const int kJoyHats = 4;
const int kJoyButtons = 128;
const uint32_t kHatCentred = 0xFFFFFFFFu;

struct JoyState {
    int32_t lX, lY, lZ, lRx, lRy, lRz;
    uint32_t pov[kJoyHats];
    uint8_t buttons[kJoyButtons];
};

}  // namespace input
