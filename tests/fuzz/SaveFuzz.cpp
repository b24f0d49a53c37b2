// libFuzzer target: a hand-edited Continue.dat or global.dat. The first byte picks the file
// (and the retry flag of a continue); the rest is the file's bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "stage/PlayerStatus.h"
#include "stage/SaveFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    PlayerStatus status;
    switch (data[0] % 3) {
        case 0:
            DecodeContinue(bytes, &status, false);
            break;
        case 1:
            DecodeContinue(bytes, &status, true);
            break;
        default:
            DecodeGlobal(bytes, &status);
            break;
    }
    // What was taken in must write back out.
    EncodeContinue(status);
    EncodeGlobal(status);
    return 0;
}
