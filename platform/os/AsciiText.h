// Byte-wise text helpers for the game's CP932 text. They look at single bytes only: a
// separator or a letter a-z is one wherever it stands, also as the second byte of a two-byte
// character, which is how stored pack names were upper-cased and text files split.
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
