// The 256 keyboard key codes the game's bindings use (set-1 scan codes, 0x80 added for the
// E0-extended keys) and the mapping from SDL scancodes (key positions) to them.
#pragma once

#include <cstdint>

namespace input {

const int kKeyCodes = 256;
const int kNoKeyCode = 0;
const uint8_t kPressed = 0x80;  // bit 7 of a key or button state: down

// The key code of an SDL scancode, or kNoKeyCode when the key has none.
int KeyCodeOfScancode(int scancode);

}  // namespace input
