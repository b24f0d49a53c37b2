// The name of a release folder: the four numbers of a version joined by dots.
#include "platform/net/ReleaseName.h"

#include <cstdio>

namespace net {

namespace {
const int kParts = 4;
const size_t kMaxDigits = 9;
}  // namespace

std::string ReleaseName(int a, int b, int c, int d) {
    char text[64];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", a, b, c, d);
    return text;
}

bool IsReleaseName(const std::string& text) {
    int parts = 1;
    size_t digits = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            if (++digits > kMaxDigits)
                return false;
        } else if (c == '.' && digits > 0 && parts < kParts) {
            ++parts;
            digits = 0;
        } else {
            return false;
        }
    }
    return parts == kParts && digits > 0;
}

}  // namespace net
