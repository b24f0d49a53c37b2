// Text conversions over glibc's iconv.
#include "platform/os/TextCodec.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace os {

// Converts between code page 932 and UTF-8 with one iconv loop, and cuts code page 932 text to fit
// fixed-size fields. Convert fills a 1024-byte buffer per pass, so E2BIG just means another pass;
// other failures write '?' and skip one input byte. If iconv_open fails, the text comes back
// unconverted.
static std::string Convert(const std::string& text, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return text;
    }
    std::string out;
    char buf[1024];
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    while (inLeft > 0) {
        char* o = buf;
        size_t outLeft = sizeof buf;
        size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
        out.append(buf, sizeof buf - outLeft);
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            // An invalid byte: keep a replacement and go on with the next one.
            out += '?';
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    return out;
}

std::string Cp932ToUtf8(const std::string& text) {
    return Convert(text, "UTF-8", "CP932");
}

std::string Utf8ToCp932(const std::string& text) {
    return Convert(text, "CP932", "UTF-8");
}

static bool IsLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

void CopyCp932(char* field, size_t size, const char* text, size_t length) {
    if (size == 0)
        return;
    size_t limit = size - 1;
    size_t n = 0;
    while (n < length) {
        // With size 4 the limit is 3: a single byte and a double-byte character fill it, and a
        // second double-byte character is left out whole.
        size_t step = IsLeadByte(static_cast<unsigned char>(text[n])) ? 2 : 1;
        if (n + step > limit || n + step > length)
            break;
        n += step;
    }
    std::memset(field, 0, size);
    std::memcpy(field, text, n);
}

}  // namespace os
