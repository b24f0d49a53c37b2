// The first game controller. A pad SDL knows (its game-controller mapping) reads like a pad of
// the original platform: left stick X/Y in slots 0/1, right stick X in 2 and Y in 5, the
// triggers in 3 and 4; south, east, west, north, left and right shoulder, back, start, left
// and right stick click as buttons 0 to 9; the d-pad as hat 0. Any other device is read raw
// in SDL's order (axis k in slot k, button k, hat k). Each axis slot reports in the range set
// for it (0 to 65535 until set). Works in the background; an unplugged controller can no
// longer be acquired and its last reading stays. A button or hat direction pressed and
// released between two reads is reported pressed by the next read.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/input/JoyState.h"

union SDL_Event;

namespace input {

class InputSystem;

class Joypad {
public:
    explicit Joypad(InputSystem* system);
    virtual ~Joypad();

    // Opens SDL device `index`; main thread.
    bool Open(int index);
    const std::string& ProductName() const { return name_; }  // UTF-8
    bool IsGameController() const { return controller_ != nullptr; }
    // Axis objects: slots 0 to AxisCount() - 1 exist.
    int AxisCount() const { return axisCount_; }
    bool SetAxisRange(int axis, int32_t minimum, int32_t maximum);

    // False once the controller has been unplugged.
    bool Acquire();
    // SDL's events are pumped by the main thread; nothing to fetch here.
    bool Poll() { return Acquire(); }
    bool GetDeviceState(JoyState& state);

    // One SDL event (main thread, from the event watch).
    void OnEvent(const SDL_Event& event);

private:
    struct RawState {
        int16_t axes[kJoyAxes];
        uint8_t hats[kJoyHats];  // SDL hat bits
        uint8_t buttons[kJoyButtons];
    };

    void ReadCurrent();
    RawState TakeReading();
    // Event changes, under the lock.
    void SetButton(int button, bool down);
    void SetHat(int hat, uint8_t bits);
    JoyState Convert(const RawState& raw) const;

    InputSystem* system_;
    void* joystick_;    // SDL_Joystick*
    void* controller_;  // SDL_GameController*, null for a raw device
    int32_t instanceId_;
    std::string name_;
    int axisCount_;
    int32_t rangeMin_[kJoyAxes];
    int32_t rangeMax_[kJoyAxes];
    std::mutex lock_;
    RawState raw_;
    // Buttons pressed and the last hat direction held since the previous read.
    uint8_t pressedSinceRead_[kJoyButtons];
    uint8_t hatSinceRead_[kJoyHats];
    bool attached_;
};

}  // namespace input
