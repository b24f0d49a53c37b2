// libFuzzer target: the debug unlock file as any bytes; the check reads it from a file.
#include <cstddef>
#include <cstdint>

#include "FuzzTempFile.h"
#include "engine/DebugUnlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzTempFile file("debug.key");
    if (file.Write(data, size))
        DebugUnlock::Matches(file.Path());
    return 0;
}
