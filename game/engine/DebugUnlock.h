// Debug mode: on when the first 256 bytes of the unlock file equal the unlock block, a
// build setting (QM_DEBUG_UNLOCK_KEY, 512 hexadecimal digits).
#pragma once

#include <string>

const int kDebugUnlockSize = 256;

class DebugUnlock {
public:
    virtual ~DebugUnlock() {}
    // The block of this build.
    static std::string Block();
    // True when path holds at least 256 bytes and the first 256 match the block.
    static bool Matches(const std::string& path);
};
