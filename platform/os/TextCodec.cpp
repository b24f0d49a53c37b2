// Text conversions over glibc's iconv.
#include "platform/os/TextCodec.h"

#include <iconv.h>

#include <cerrno>

namespace os {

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

std::string Cp932ToUtf8(const std::string& text) { return Convert(text, "UTF-8", "CP932"); }

std::string Utf8ToCp932(const std::string& text) { return Convert(text, "CP932", "UTF-8"); }

}  // namespace os
