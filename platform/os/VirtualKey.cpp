// Names of the virtual keys used in resource descriptions.
#include "platform/os/VirtualKey.h"

#include <strings.h>

#include "platform/os/AsciiText.h"

namespace os {

// Tries the named keys first, then F1 to F24, then a single letter or digit, whose code is its
// upper-case ASCII value. The name must not be null.
int VirtualKeyFromName(const char* name) {
    static const struct {
        const char* name;
        int code;
    } kNames[] = {
        {"Back", kVkBack},     {"Tab", kVkTab},     {"Return", kVkReturn}, {"Enter", kVkReturn},
        {"Escape", kVkEscape}, {"Esc", kVkEscape},  {"Space", kVkSpace},   {"Left", kVkLeft},
        {"Up", kVkUp},         {"Right", kVkRight}, {"Down", kVkDown},
    };
    for (const auto& n : kNames) {
        if (strcasecmp(n.name, name) == 0) {
            return n.code;
        }
    }
    // "F12" gives n = 1, then 1 * 10 + 2 = 12, and so 0x70 + 11 = 0x7B. "F25" and "F1x" give 0,
    // while a lone "F" fails the digit test and is handled as a letter below.
    if ((name[0] == 'F' || name[0] == 'f') && name[1] >= '1' && name[1] <= '9') {
        int n = name[1] - '0';
        if (name[2] >= '0' && name[2] <= '9' && name[3] == 0) {
            n = n * 10 + (name[2] - '0');
        } else if (name[2] != 0) {
            return 0;
        }
        return n >= 1 && n <= 24 ? kVkF1 + n - 1 : 0;
    }
    if (name[0] && name[1] == 0) {
        char c = AsciiUpper(name[0]);
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            return c;
        }
    }
    return 0;
}

}  // namespace os
