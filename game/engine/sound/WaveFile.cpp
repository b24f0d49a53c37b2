// Wave images from the packs: format block and data chunk, every size bounded by the image.
#include "engine/sound/WaveFile.h"

#include <cstring>

namespace {
const uint32_t kWave = audio::FourCC('W', 'A', 'V', 'E');
const uint32_t kFmt = audio::FourCC('f', 'm', 't', ' ');
const uint32_t kData = audio::FourCC('d', 'a', 't', 'a');
const uint32_t kPcmFormatBytes = 16;
const uint32_t kExtendedFormatBytes = 18;

uint16_t Le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t Le32(const uint8_t* p) {
    return uint32_t(Le16(p)) | uint32_t(Le16(p + 2)) << 16;
}
}  // namespace

WaveFile::WaveFile() : format(nullptr), dataChunk{}, riffChunk{} {}

WaveFile::~WaveFile() {
    Close();
}

bool WaveFile::Open(const uint8_t* data, uint32_t size) {
    delete format;
    format = nullptr;
    return OpenMemory(data, size);
}

bool WaveFile::OpenMemory(const uint8_t* data, uint32_t size) {
    if (!data) {
        return false;
    }
    mmio.Open(data, size);
    if (!ReadMMIO()) {
        Close();
        return false;
    }
    return true;
}

bool WaveFile::ReadMMIO() {
    if (!mmio.DescendRiff(riffChunk, kWave)) {
        return false;
    }
    audio::RiffChunk fmt;
    if (!mmio.Descend(fmt, riffChunk, kFmt) || fmt.size < kPcmFormatBytes) {
        return false;
    }
    uint8_t block[kPcmFormatBytes];
    if (mmio.Read(block, kPcmFormatBytes) != kPcmFormatBytes) {
        return false;
    }
    audio::WaveFormat* f = new audio::WaveFormat{};
    f->formatTag = Le16(block);
    f->channels = Le16(block + 2);
    f->samplesPerSec = Le32(block + 4);
    f->avgBytesPerSec = Le32(block + 8);
    f->blockAlign = Le16(block + 12);
    f->bitsPerSample = Le16(block + 14);
    f->cbSize = 0;
    if (f->formatTag != audio::kFormatPcm) {
        // The extra bytes must lie inside the format chunk.
        uint8_t cb[2];
        if (fmt.size < kExtendedFormatBytes || mmio.Read(cb, 2) != 2 ||
            Le16(cb) > fmt.size - kExtendedFormatBytes) {
            delete f;
            return false;
        }
        f->cbSize = Le16(cb);
        f->extra.resize(f->cbSize);
        if (mmio.Read(f->extra.data(), f->cbSize) != f->cbSize) {
            delete f;
            return false;
        }
    }
    format = f;
    mmio.Ascend(fmt);
    return ResetFile();
}

bool WaveFile::ResetFile() {
    if (!mmio.IsOpen() || !mmio.Seek(riffChunk.dataOffset + 4)) {
        return false;
    }
    return mmio.Descend(dataChunk, riffChunk, kData);
}

bool WaveFile::Read(uint8_t* out, uint32_t n, uint32_t* read) {
    if (!mmio.IsOpen() || !out) {
        return false;
    }
    uint32_t count = mmio.Read(out, n < dataChunk.size ? n : dataChunk.size);
    dataChunk.size -= count;
    if (read) {
        *read = count;
    }
    return true;
}

void WaveFile::Close() {
    mmio.Close();
    delete format;
    format = nullptr;
}
