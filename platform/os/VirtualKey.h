// Virtual-key codes of window messages and accelerators (the classic values).
#pragma once

namespace os {

enum VirtualKey {
    kVkNone = 0,
    kVkBack = 0x08,
    kVkTab = 0x09,
    kVkReturn = 0x0D,
    kVkShift = 0x10,
    kVkControl = 0x11,
    kVkMenu = 0x12,
    kVkEscape = 0x1B,
    kVkSpace = 0x20,
    kVkLeft = 0x25,
    kVkUp = 0x26,
    kVkRight = 0x27,
    kVkDown = 0x28,
    kVk0 = 0x30,
    kVkA = 0x41,
    kVkF1 = 0x70,
    kVkF2 = 0x71,
    kVkF10 = 0x79,
    kVkF11 = 0x7A,
    kVkF12 = 0x7B,
};

// "F1", "Escape", "Return", "Tab", "A", "0", ... → code; 0 when unknown.
int VirtualKeyFromName(const char* name);

}  // namespace os
