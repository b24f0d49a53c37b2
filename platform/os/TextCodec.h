// Conversions between the game's Shift-JIS text (Microsoft's code page 932) and the UTF-8
// that window titles, X11, message boxes and file names speak.
#pragma once

#include <string>

namespace os {

std::string Cp932ToUtf8(const std::string& text);
std::string Utf8ToCp932(const std::string& text);

}  // namespace os
