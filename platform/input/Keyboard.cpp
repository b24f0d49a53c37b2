// Keyboard state kept from SDL's key and focus events.
#include "platform/input/Keyboard.h"

#include <cstring>

#include "platform/input/InputSystem.h"

namespace input {

Keyboard::Keyboard(InputSystem* system, bool focused) : system_(system), keys_{}, focused_(focused) {}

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
    memcpy(state, keys_, sizeof keys_);
    return true;
}

void Keyboard::OnKey(int scancode, bool down) {
    int code = KeyCodeOfScancode(scancode);
    std::lock_guard<std::mutex> hold(lock_);
    // Every change is kept, focused or not, so the state matches SDL's when focus returns.
    if (code != kNoKeyCode) {
        keys_[code] = down ? kPressed : 0;
    }
}

void Keyboard::OnFocus(bool focused) {
    std::lock_guard<std::mutex> hold(lock_);
    focused_ = focused;
}

}  // namespace input
