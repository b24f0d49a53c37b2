// Controller binding codes as the settings file stores them, shared by the game and the settings
// program: 0 to 127 a button, 128 + 4 * hat + direction (up, right, down, left) a hat direction,
// 256 + 2 * axis + (1 when negative) an axis pushed one way; negative means unbound.
#pragma once

#include <cstdint>
#include <string>

namespace input {

const int32_t kHatBase = 128;
const int32_t kAxisBase = 256;

// Display text of a button binding: "----------", "Button:%d" or "Axis:%d%c".
std::string ButtonBindingText(int32_t binding);
// Display text of an axis binding: "----------" or "Axis:%d".
std::string AxisBindingText(int32_t axis);

}  // namespace input
