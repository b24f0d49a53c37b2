// The system keyboard as 256 key-code states (bit 7 = down). It can be read only while the
// game window has the keyboard focus, as a foreground device. A key pressed and released
// between two reads is reported down by the next read, so a short tap is never lost.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/input/KeyCodes.h"

namespace input {

class InputSystem;

class Keyboard {
public:
    Keyboard(InputSystem* system, bool focused);
    virtual ~Keyboard();

    // False while the game window lacks the keyboard focus.
    bool Acquire();
    // Copies the key states; false (state untouched) while the window lacks the focus.
    bool GetDeviceState(uint8_t state[kKeyCodes]);

    // Key and focus changes as SDL reports them (main thread); tests call them directly.
    void OnKey(int scancode, bool down);
    void OnFocus(bool focused);

private:
    InputSystem* system_;
    std::mutex lock_;
    uint8_t keys_[kKeyCodes];
    uint8_t pressedSinceRead_[kKeyCodes];
    bool focused_;
};

}  // namespace input
