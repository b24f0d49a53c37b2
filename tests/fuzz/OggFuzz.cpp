// libFuzzer target: music from a replaced pack, decoded through the stream's memory callbacks
// into its looping buffer. A bit-flipped page rarely passes the page checksum, so the first
// eight bytes of the input give loop points (used when the file carries none); the rest is
// the Ogg file.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzPack.h"
#include "engine/sound/COggDecoder.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/WaveFormat.h"

namespace {
const char kName[] = "BGM\\fuzz.ogg";
const uint32_t kBufferBytes = 8192;
const int kRefills = 8;

audio::AudioDevice* Device() {
    static audio::AudioDevice* device = [] {
        audio::AudioDevice* d = new audio::AudioDevice;
        if (!d->OpenLoopback() || !d->SetPrimaryFormat(audio::PcmFormat(2, 44100, 16))) {
            delete d;
            return static_cast<audio::AudioDevice*>(nullptr);
        }
        return d;
    }();
    return device;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8)
        return 0;
    int32_t loop[2];
    std::memcpy(loop, data, sizeof loop);
    FuzzPack pack;
    if (!pack.MountFile(kName, data + 8, size - 8))
        return 0;
    COggDecoder decoder(kBufferBytes, Device(), kName, false);
    if (decoder.loopStart == 0 && decoder.loopEnd == 0) {
        decoder.loopStart = loop[0];
        decoder.loopEnd = loop[1];
    }
    for (int i = 0; i < kRefills; ++i) decoder.Refill(i & 1);
    return 0;
}
