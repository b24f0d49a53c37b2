// The format block of PCM sound data as wave files and sound buffers describe it.
#pragma once

#include <cstdint>
#include <vector>

namespace audio {

const uint16_t kFormatPcm = 1;

struct WaveFormat {
    uint16_t formatTag;
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    uint16_t cbSize;
    std::vector<uint8_t> extra;  // cbSize bytes after the 18-byte block (non-PCM formats)
};

// A PCM format with block align and byte rate filled in.
WaveFormat PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits);

}  // namespace audio
