// libFuzzer target: the loop points sidecar (.SLI) of a sound, read from a replaced pack.
#include <cstddef>
#include <cstdint>

#include "FuzzPack.h"
#include "engine/sound/Sound.h"

namespace {
const char kName[] = "SE\\fuzz.SLI";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzPack pack;
    if (!pack.MountFile(kName, data, size))
        return 0;
    uint32_t start = 0, end = 0;
    ReadLoopFile(kName, start, end);
    return 0;
}
