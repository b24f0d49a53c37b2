// Chunked reading of a RIFF image held in memory: descend into chunks, ascend out of them,
// read and seek, the way the wave reader walks a file. Sizes are bounded by the image.
#pragma once

#include <cstdint>

#include "platform/os/ByteReader.h"

namespace audio {

constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

struct RiffChunk {
    uint32_t id;
    uint32_t size;        // bytes of data, clamped to what the image holds
    uint32_t declared;    // the size as the header gives it
    uint32_t formType;    // for "RIFF" and "LIST" chunks
    uint32_t dataOffset;  // offset of the data (of the form type for RIFF and LIST)
};

class RiffReader {
public:
    RiffReader();
    virtual ~RiffReader();

    void Open(const uint8_t* data, uint32_t size);
    void Close();
    bool IsOpen() const { return in_.Data() != nullptr; }

    // Reads the chunk header at the current position: it must be a "RIFF" chunk of formType.
    bool DescendRiff(RiffChunk& chunk, uint32_t formType);
    // Searches from the current position, within parent, for the chunk with id and enters it.
    bool Descend(RiffChunk& chunk, const RiffChunk& parent, uint32_t id);
    // Moves past the end of chunk (and its pad byte).
    bool Ascend(const RiffChunk& chunk);
    // Reads up to n bytes; returns the count read (short at the end of the image).
    uint32_t Read(void* out, uint32_t n);
    bool Seek(uint32_t offset);
    uint32_t Tell() const { return uint32_t(in_.Pos()); }
    uint32_t Size() const { return uint32_t(in_.Size()); }

private:
    bool ReadHeader(RiffChunk& chunk);

    os::ByteReader in_;
};

}  // namespace audio
