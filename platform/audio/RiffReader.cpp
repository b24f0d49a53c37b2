// RIFF chunk walking over a memory image.
#include "platform/audio/RiffReader.h"

#include <algorithm>
#include <cstring>

namespace audio {

namespace {
// Walks the chunks of a RIFF image in memory with one shared cursor. The descend calls read a
// header and leave the cursor at the chunk's data, past the form type for RIFF and LIST; Ascend
// then moves it to the next chunk. Chunk offsets count from the start of the image.
const uint32_t kHeaderBytes = 8;
const uint32_t kRiff = FourCC('R', 'I', 'F', 'F');
const uint32_t kList = FourCC('L', 'I', 'S', 'T');

}  // namespace

RiffReader::RiffReader() : in_(nullptr, 0) {}

RiffReader::~RiffReader() {}

void RiffReader::Open(const uint8_t* data, uint32_t size) {
    in_ = os::ByteReader(data, data ? size : 0);
}

void RiffReader::Close() {
    Open(nullptr, 0);
}

bool RiffReader::ReadHeader(RiffChunk& chunk) {
    if (!IsOpen() || in_.Left() < kHeaderBytes) {
        return false;
    }
    chunk.id = in_.U32();
    chunk.declared = in_.U32();
    chunk.dataOffset = Tell();
    // A chunk cut short keeps only what is there: 100 bytes declared with 40 left gives 40.
    chunk.size = std::min(chunk.declared, uint32_t(in_.Left()));
    chunk.formType = 0;
    if (chunk.id == kRiff || chunk.id == kList) {
        if (chunk.size < 4) {
            return false;
        }
        chunk.formType = in_.U32();
    }
    return true;
}

bool RiffReader::DescendRiff(RiffChunk& chunk, uint32_t formType) {
    return ReadHeader(chunk) && chunk.id == kRiff && chunk.formType == formType;
}

bool RiffReader::Descend(RiffChunk& chunk, const RiffChunk& parent, uint32_t id) {
    // Summed in 64 bits, so a huge size cannot wrap around.
    uint64_t parentEnd = uint64_t(parent.dataOffset) + parent.size;
    while (Tell() + uint64_t(kHeaderBytes) <= parentEnd) {
        if (!ReadHeader(chunk)) {
            return false;
        }
        if (chunk.id == id) {
            return true;
        }
        if (!Ascend(chunk)) {
            return false;
        }
    }
    return false;
}

bool RiffReader::Ascend(const RiffChunk& chunk) {
    uint64_t end = uint64_t(chunk.dataOffset) + chunk.declared;
    // Chunks are padded to even offsets: data at 20 with 5 bytes ends at 25, so the next header is
    // at 26.
    end += end & 1;
    if (end > Size()) {
        in_.Seek(Size());
        return false;
    }
    return in_.Seek(size_t(end));
}

uint32_t RiffReader::Read(void* out, uint32_t n) {
    uint32_t count = std::min(n, uint32_t(in_.Left()));
    return in_.Bytes(out, count) ? count : 0;
}

bool RiffReader::Seek(uint32_t offset) {
    if (!IsOpen() || offset > Size()) {
        return false;
    }
    return in_.Seek(offset);
}

}  // namespace audio
