// Conversions between the game's Shift-JIS text (Microsoft's code page 932) and the UTF-8
// that window titles, X11, message boxes and file names speak.
#pragma once

#include <string>

namespace os {

std::string Cp932ToUtf8(const std::string& text);
std::string Utf8ToCp932(const std::string& text);

// Copies at most size - 1 bytes of text into field, zero-filled, never splitting a double-byte
// character (a lead byte without its trail byte is dropped).
void CopyCp932(char* field, size_t size, const char* text, size_t length);

}  // namespace os
