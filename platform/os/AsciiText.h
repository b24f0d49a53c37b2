// Byte-wise text helpers for the game's CP932 text: only ASCII bytes are ever changed or
// treated as separators, so the bytes of a two-byte character pass through untouched.
#pragma once

#include <string>
#include <vector>

namespace os {

char AsciiUpper(char c);
// Upper-cases the ASCII letters a-z of a NUL-terminated string in place.
void AsciiUpper(char* text);
void AsciiUpper(std::string& text);

// The runs of bytes between separators; runs of separators count as one, as strtok splits.
std::vector<std::string> SplitTokens(const std::string& text, const char* separators);

}  // namespace os
