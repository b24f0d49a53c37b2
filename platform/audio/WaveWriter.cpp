// RIFF/WAVE image writer.
#include "platform/audio/WaveWriter.h"

#include "platform/audio/RiffReader.h"

namespace audio {

namespace {
void Put16(std::string& out, uint16_t v) {
    out.push_back(char(v & 0xff));
    out.push_back(char(v >> 8));
}
void Put32(std::string& out, uint32_t v) {
    Put16(out, uint16_t(v & 0xffff));
    Put16(out, uint16_t(v >> 16));
}
}  // namespace

WaveFormat PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
    WaveFormat f{};
    f.formatTag = kFormatPcm;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.bitsPerSample = bits;
    f.blockAlign = uint16_t(channels * bits / 8);
    f.avgBytesPerSec = f.blockAlign * rate;
    f.cbSize = 0;
    return f;
}

std::string WriteWaveImage(const WaveFormat& format, const void* data, uint32_t bytes) {
    bool pcm = format.formatTag == kFormatPcm;
    uint32_t fmtBytes = pcm ? 16 : 18 + uint32_t(format.extra.size());
    std::string out;
    Put32(out, FourCC('R', 'I', 'F', 'F'));
    Put32(out, 4 + 8 + fmtBytes + (fmtBytes & 1) + 8 + bytes + (bytes & 1));
    Put32(out, FourCC('W', 'A', 'V', 'E'));
    Put32(out, FourCC('f', 'm', 't', ' '));
    Put32(out, fmtBytes);
    Put16(out, format.formatTag);
    Put16(out, format.channels);
    Put32(out, format.samplesPerSec);
    Put32(out, format.avgBytesPerSec);
    Put16(out, format.blockAlign);
    Put16(out, format.bitsPerSample);
    if (!pcm) {
        Put16(out, uint16_t(format.extra.size()));
        out.append(reinterpret_cast<const char*>(format.extra.data()), format.extra.size());
    }
    if (fmtBytes & 1) {
        out.push_back(0);
    }
    Put32(out, FourCC('d', 'a', 't', 'a'));
    Put32(out, bytes);
    out.append(static_cast<const char*>(data), bytes);
    if (bytes & 1) {
        out.push_back(0);
    }
    return out;
}

}  // namespace audio
