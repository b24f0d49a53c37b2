// A virtual controller for tests and tools: attached through SDL's virtual joysticks, so the
// controller paths run without hardware (and without a display).
#pragma once

#include <cstdint>

namespace input {

enum HatBits { kHatUpBit = 1, kHatRightBit = 2, kHatDownBit = 4, kHatLeftBit = 8 };

class VirtualJoypad {
public:
    VirtualJoypad();
    virtual ~VirtualJoypad();

    // gameController: a device SDL maps as a standard pad (its buttons: south, east, west,
    // north, back, guide, start, left stick, right stick, left and right shoulder, d-pad up,
    // down, left, right; axes: left X/Y, right X/Y, left and right trigger).
    bool Attach(bool gameController, int axes, int buttons, int hats);
    void Detach();
    bool SetAxis(int axis, int16_t value);
    bool SetButton(int button, bool down);
    bool SetHat(int hat, uint8_t bits);
    // Runs SDL's joystick update (as the main thread's event pump does) and drops the
    // queued joystick events.
    void Update();

private:
    void* joystick_;  // SDL_Joystick*
    int deviceIndex_;
    bool started_;
};

}  // namespace input
