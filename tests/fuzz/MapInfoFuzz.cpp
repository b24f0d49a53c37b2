// libFuzzer target: a chapter's map description from a replaced pack, parsed into the grid,
// light, fog and load rules (no block is loaded).
#include <cstddef>
#include <cstdint>

#include "FuzzPack.h"
#include "stage/Map.h"

namespace {
const char kFolder[] = "Chapter\\0";
const char kName[] = "Chapter\\0\\MapInfo.txt";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzPack pack;
    if (!pack.MountFile(kName, data, size))
        return 0;
    Map map;
    map.ParseDescription(kFolder);
    // The cells the parser filled are read as the streaming would.
    for (int32_t i = 0; i < map.CellCount() && i < 4096; ++i) {
        volatile uint8_t sink = 0;
        if (map.blockLetters)
            sink = map.blockLetters[i];
        if (map.areas)
            sink = map.areas[i];
        if (map.doors)
            sink = map.doors[i];
        if (map.explored)
            sink = map.explored[i];
        (void)sink;
    }
    return 0;
}
