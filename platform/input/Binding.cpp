// Binding display texts.
#include "platform/input/Binding.h"

#include <cstdio>

namespace input {

namespace {
// Formats binding codes as display text, with this text for every negative code.
const char kUnbound[] = "----------";
}

std::string ButtonBindingText(int32_t binding) {
    if (binding < 0) {
        return kUnbound;
    }
    char text[32];
    if (binding < kAxisBase) {
        snprintf(text, sizeof text, "Button:%d", binding);
    } else {
        // Even offsets are the positive direction, odd ones the negative: 259 gives offset 3, so
        // axis 1 and "Axis:1-".
        int32_t offset = binding - kAxisBase;
        snprintf(text, sizeof text, "Axis:%d%c", offset / 2, offset % 2 == 0 ? '+' : '-');
    }
    return text;
}

std::string AxisBindingText(int32_t axis) {
    if (axis < 0) {
        return kUnbound;
    }
    char text[32];
    snprintf(text, sizeof text, "Axis:%d", axis);
    return text;
}

}  // namespace input
