// Keyboard state kept from SDL's key and focus events.
#include "platform/input/Keyboard.h"

#include <cstring>

#include "platform/input/InputSystem.h"

namespace input {

Keyboard::Keyboard(InputSystem* system, bool focused)
    : system_(system), keys_{}, pressedSinceRead_{}, focused_(focused) {}

Keyboard::~Keyboard() {
    if (system_) {
        system_->Forget(this);
    }
}

bool Keyboard::Acquire() {
    std::lock_guard<std::mutex> hold(lock_);
    return focused_;
}

bool Keyboard::GetDeviceState(uint8_t state[kKeyCodes]) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!focused_) {
        return false;
    }
    for (int k = 0; k < kKeyCodes; ++k) {
        state[k] = keys_[k] | pressedSinceRead_[k];
    }
    memset(pressedSinceRead_, 0, sizeof pressedSinceRead_);
    return true;
}

void Keyboard::OnKey(int scancode, bool down) {
    int code = KeyCodeOfScancode(scancode);
    std::lock_guard<std::mutex> hold(lock_);
    // Every change is kept, focused or not, so the state matches SDL's when focus returns.
    if (code != kNoKeyCode) {
        keys_[code] = down ? kPressed : 0;
        if (down && focused_) {
            pressedSinceRead_[code] = kPressed;
        }
    }
}

void Keyboard::OnFocus(bool focused) {
    std::lock_guard<std::mutex> hold(lock_);
    focused_ = focused;
    // A tap that was never read before the focus went is not delivered on its return.
    memset(pressedSinceRead_, 0, sizeof pressedSinceRead_);
}

}  // namespace input
