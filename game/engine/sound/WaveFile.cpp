// Wave images from the packs: format block and data chunk, every size bounded by the image.
#include "engine/sound/WaveFile.h"

#include <cstring>

#include "platform/os/ByteReader.h"

namespace {
// Reads a wave image held in memory: opening parses the RIFF header and the format block, and the
// wave data is then handed out in pieces. Open drops the old format and goes through OpenMemory
// and ReadMMIO, which ends in ResetFile so that the reader stands at the first data byte. Read
// counts dataChunk.size down, and ResetFile looks the data chunk up again to restore it.
const uint32_t kWave = audio::FourCC('W', 'A', 'V', 'E');
const uint32_t kFmt = audio::FourCC('f', 'm', 't', ' ');
const uint32_t kData = audio::FourCC('d', 'a', 't', 'a');
const uint32_t kPcmFormatBytes = 16;
const uint32_t kExtendedFormatBytes = 18;

}  // namespace

WaveFile::WaveFile() : format(nullptr), dataChunk{}, riffChunk{}, error_("") {}

WaveFile::~WaveFile() {
    Close();
}

bool WaveFile::Open(const uint8_t* data, uint32_t size) {
    delete format;
    format = nullptr;
    return OpenMemory(data, size);
}

bool WaveFile::OpenMemory(const uint8_t* data, uint32_t size) {
    error_ = "";
    if (!data) {
        return Fail("no data");
    }
    mmio.Open(data, size);
    if (!ReadMMIO()) {
        Close();
        return false;
    }
    return true;
}

bool WaveFile::Fail(const char* reason) {
    error_ = reason;
    return false;
}

bool WaveFile::ReadMMIO() {
    if (!mmio.DescendRiff(riffChunk, kWave)) {
        return Fail("not a RIFF/WAVE file");
    }
    audio::RiffChunk fmt;
    if (!mmio.Descend(fmt, riffChunk, kFmt)) {
        return Fail("no format block");
    }
    uint8_t block[kExtendedFormatBytes];
    // A 16-byte PCM block is read whole; a 40-byte one gives its first 18 bytes here and leaves
    // the other 22 for the extension below.
    uint32_t got = mmio.Read(block, fmt.size < kExtendedFormatBytes ? fmt.size : kExtendedFormatBytes);
    if (got < kPcmFormatBytes) {
        return Fail("format block cut short");
    }
    os::ByteReader in(block, got);
    audio::WaveFormat f{};
    f.formatTag = in.U16();
    f.channels = in.U16();
    f.samplesPerSec = in.U32();
    f.avgBytesPerSec = in.U32();
    f.blockAlign = in.U16();
    f.bitsPerSample = in.U16();
    f.cbSize = 0;
    if (f.formatTag != audio::kFormatPcm) {
        // The extra bytes must lie inside the format chunk.
        f.cbSize = in.U16();
        // Ok is tested first: the subtraction then runs with fmt.size at least 18 and cannot wrap.
        if (!in.Ok() || f.cbSize > fmt.size - kExtendedFormatBytes) {
            return Fail("format extension outside its block");
        }
        f.extra.resize(f.cbSize);
        if (mmio.Read(f.extra.data(), f.cbSize) != f.cbSize) {
            return Fail("format extension cut short");
        }
    }
    format = new audio::WaveFormat(f);
    mmio.Ascend(fmt);
    return ResetFile() || Fail("no data chunk");
}

bool WaveFile::ResetFile() {
    // The 4 bytes skipped are the form type; the chunks follow it.
    if (!mmio.IsOpen() || !mmio.Seek(riffChunk.dataOffset + 4)) {
        return false;
    }
    if (!mmio.Descend(dataChunk, riffChunk, kData)) {
        return false;
    }
    // A data chunk that claims more than the file holds plays only the whole frames present:
    // a partial frame (or the pad byte) would be heard as a click.
    if (dataChunk.declared > dataChunk.size && format && format->blockAlign > 0) {
        // With 4-byte frames, 1003 bytes present become 1000.
        dataChunk.size -= dataChunk.size % format->blockAlign;
    }
    return true;
}

bool WaveFile::Read(uint8_t* out, uint32_t n, uint32_t* read) {
    if (!mmio.IsOpen() || !out) {
        return false;
    }
    // dataChunk.size is the unread rest, so a request past the end gets a short count, and at the
    // end a count of 0 with true.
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
