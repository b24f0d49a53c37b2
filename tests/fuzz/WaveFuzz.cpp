// libFuzzer target: a sound effect from a replaced pack, opened as the game opens it (the
// packed file's bytes), its wave data read in pieces, rewound and read again.
#include <cstddef>
#include <cstdint>

#include "FuzzPack.h"
#include "engine/PackFile.h"
#include "engine/sound/WaveFile.h"

namespace {
const char kName[] = "SE\\fuzz.wav";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzPack pack;
    if (!pack.MountFile(kName, data, size))
        return 0;
    PackFile* file = OpenPackFile(kName);
    if (!file)
        return 0;
    WaveFile wave;
    if (wave.Open(file->data, file->size)) {
        uint8_t block[1024];
        uint32_t read = 0;
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < 64 && wave.Read(block, sizeof block, &read) && read > 0; ++i) {
            }
            wave.ResetFile();
        }
    }
    wave.Close();
    ClosePackFile(file);
    return 0;
}
