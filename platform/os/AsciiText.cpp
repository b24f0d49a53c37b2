// ASCII case and token splitting.
#include "platform/os/AsciiText.h"

#include <cstring>

namespace os {

// Changes case and splits text by comparing byte values, without the C locale; both in-place forms
// go through the single-character one.
char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

void AsciiUpper(char* text) {
    for (char* p = text; *p; ++p) {
        *p = AsciiUpper(*p);
    }
}

void AsciiUpper(std::string& text) {
    for (char& c : text) {
        c = AsciiUpper(c);
    }
}

std::vector<std::string> SplitTokens(const std::string& text, const char* separators) {
    const size_t end = text.size();
    std::vector<std::string> tokens;
    size_t start = text.find_first_not_of(separators);
    // find_first_not_of gives npos, which is above end, when only separators remain, so empty text
    // yields no tokens.
    while (start < end) {
        size_t stop = text.find_first_of(separators, start);
        // No further separator: the last token runs to the end.
        if (stop > end) {
            stop = end;
        }
        tokens.push_back(text.substr(start, stop - start));
        start = stop < end ? text.find_first_not_of(separators, stop) : end;
    }
    return tokens;
}

}  // namespace os
