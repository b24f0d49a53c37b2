// RIFF/WAVE image writer.
#include "platform/audio/WaveWriter.h"

#include <vector>

#include "platform/audio/RiffReader.h"
#include "platform/os/ByteWriter.h"

namespace audio {

// Builds wave data descriptions and whole RIFF/WAVE images in memory. WriteWaveImage computes the
// chunk sizes first, then writes header, format block and data in file order.
WaveFormat PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
    WaveFormat f{};
    f.formatTag = kFormatPcm;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.bitsPerSample = bits;
    // 2 channels of 16 bits give 4 bytes a frame, and at 44100 Hz 176400 bytes a second.
    f.blockAlign = uint16_t(channels * bits / 8);
    f.avgBytesPerSec = f.blockAlign * rate;
    f.cbSize = 0;
    return f;
}

std::string WriteWaveImage(const WaveFormat& format, const void* data, uint32_t bytes) {
    bool pcm = format.formatTag == kFormatPcm;
    uint32_t fmtBytes = pcm ? 16 : 18 + uint32_t(format.extra.size());
    std::vector<uint8_t> image;
    os::ByteWriter out(image);
    out.U32(FourCC('R', 'I', 'F', 'F'));
    // Counts what follows this field, pad bytes included: PCM with 3 data bytes gives 4 + 8 + 16 +
    // 8 + 3 + 1 = 40.
    out.U32(4 + 8 + fmtBytes + (fmtBytes & 1) + 8 + bytes + (bytes & 1));
    out.U32(FourCC('W', 'A', 'V', 'E'));
    out.U32(FourCC('f', 'm', 't', ' '));
    out.U32(fmtBytes);
    out.U16(format.formatTag);
    out.U16(format.channels);
    out.U32(format.samplesPerSec);
    out.U32(format.avgBytesPerSec);
    out.U16(format.blockAlign);
    out.U16(format.bitsPerSample);
    if (!pcm) {
        out.U16(uint16_t(format.extra.size()));
        out.Bytes(format.extra.data(), format.extra.size());
    }
    // RIFF chunks start on even offsets; the pad byte is not part of the chunk's own size.
    out.Zeros(fmtBytes & 1);
    out.U32(FourCC('d', 'a', 't', 'a'));
    out.U32(bytes);
    out.Bytes(data, bytes);
    out.Zeros(bytes & 1);
    return std::string(image.begin(), image.end());
}

}  // namespace audio
