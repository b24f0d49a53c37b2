// Debug unlock file.
#include "engine/DebugUnlock.h"

#include <cstdio>

#ifndef QM_DEBUG_UNLOCK_KEY
#error "QM_DEBUG_UNLOCK_KEY must be set by the build"
#endif

// Decodes the build's hexadecimal setting, two digits to a byte, and compares the result with the
// start of a file. Decoding stops at the first incomplete pair.
std::string DebugUnlock::Block() {
    const char* hex = QM_DEBUG_UNLOCK_KEY;
    std::string block;
    for (int i = 0; i < kDebugUnlockSize && hex[2 * i] && hex[2 * i + 1]; ++i) {
        unsigned v = 0;
        sscanf(hex + 2 * i, "%2x", &v);
        block += static_cast<char>(v);
    }
    return block;
}

bool DebugUnlock::Matches(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        return false;
    }
    char buf[kDebugUnlockSize];
    size_t n = fread(buf, 1, sizeof buf, f);
    fclose(f);
    std::string block = Block();
    // Both lengths must be full, so a short file or short setting never matches.
    return n == sizeof buf && block.size() == sizeof buf &&
           block.compare(0, sizeof buf, buf, sizeof buf) == 0;
}
