// The game's input: the system keyboard and the first game controller read once per tick,
// offered as 20 logical buttons and 4 analog inputs bound in the settings.
#pragma once

#include <cstdint>

#include "platform/input/JoyState.h"
#include "platform/input/KeyCodes.h"

namespace input {
class InputSystem;
class Keyboard;
class Joypad;
}  // namespace input
class Config;

const int kKeyNameSize = 24;
const int32_t kAxisMax = 1024;

class Input {
public:
    Input();
    virtual ~Input();

    // Binds to the settings and opens the devices for the native window (null for none).
    bool Init(const Config* config, void* nativeWindow);
    // Once per tick, on the game thread.
    void Update();
    // Logical button n (0 to 19) went down this tick.
    bool IsPushed(int32_t n) const;
    bool IsDown(int32_t n) const;
    // IsDown without the movement stick's directions for buttons 12 to 15.
    bool IsDownRaw(int32_t n) const;
    // Analog input n (0 to 3), -1024 to 1024.
    int32_t GetAxis(int32_t n) const;
    int32_t GetPrevAxis(int32_t n) const;
    // Previous minus current value.
    int32_t GetAxisDelta(int32_t n) const;

    input::InputSystem* directInput;
    input::Keyboard* keyboard;
    input::Joypad* joypad;
    uint8_t keys[input::kKeyCodes];
    uint8_t prevKeys[input::kKeyCodes];
    input::JoyState joyState;
    input::JoyState prevJoyState;
    char keyNames[input::kKeyCodes][kKeyNameSize];

private:
    const Config* Settings() const { return config_; }
    void LoadKeyNames();
    bool KeyDown(int32_t n, bool previous) const;
    bool ControllerDown(int32_t n, bool previous) const;
    bool StickDown(int32_t n, bool previous) const;

    const Config* config_;
};

// Device enumeration of Init: true to go on with the next device.
bool EnumJoypadCallback(Input* input, int deviceIndex);
// Object enumeration of Init: true to go on with the next axis.
bool EnumJoypadAxesCallback(Input* input, int axis);
