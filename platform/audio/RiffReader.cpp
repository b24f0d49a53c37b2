// RIFF chunk walking over a memory image.
#include "platform/audio/RiffReader.h"

#include <algorithm>
#include <cstring>

namespace audio {

namespace {
const uint32_t kHeaderBytes = 8;
const uint32_t kRiff = FourCC('R', 'I', 'F', 'F');
const uint32_t kList = FourCC('L', 'I', 'S', 'T');

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
}  // namespace

RiffReader::RiffReader() : data_(nullptr), size_(0), pos_(0) {}

RiffReader::~RiffReader() {}

void RiffReader::Open(const uint8_t* data, uint32_t size) {
    data_ = data;
    size_ = data ? size : 0;
    pos_ = 0;
}

void RiffReader::Close() {
    Open(nullptr, 0);
}

bool RiffReader::ReadHeader(RiffChunk& chunk) {
    if (!data_ || pos_ > size_ || size_ - pos_ < kHeaderBytes) {
        return false;
    }
    chunk.id = Le32(data_ + pos_);
    chunk.declared = Le32(data_ + pos_ + 4);
    chunk.dataOffset = pos_ + kHeaderBytes;
    chunk.size = std::min(chunk.declared, size_ - chunk.dataOffset);
    chunk.formType = 0;
    pos_ = chunk.dataOffset;
    if (chunk.id == kRiff || chunk.id == kList) {
        if (chunk.size < 4) {
            return false;
        }
        chunk.formType = Le32(data_ + pos_);
        pos_ += 4;
    }
    return true;
}

bool RiffReader::DescendRiff(RiffChunk& chunk, uint32_t formType) {
    return ReadHeader(chunk) && chunk.id == kRiff && chunk.formType == formType;
}

bool RiffReader::Descend(RiffChunk& chunk, const RiffChunk& parent, uint32_t id) {
    uint64_t parentEnd = uint64_t(parent.dataOffset) + parent.size;
    while (pos_ + uint64_t(kHeaderBytes) <= parentEnd) {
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
    end += end & 1;
    if (end > size_) {
        pos_ = size_;
        return false;
    }
    pos_ = uint32_t(end);
    return true;
}

uint32_t RiffReader::Read(void* out, uint32_t n) {
    if (!data_) {
        return 0;
    }
    uint32_t count = std::min(n, size_ - pos_);
    memcpy(out, data_ + pos_, count);
    pos_ += count;
    return count;
}

bool RiffReader::Seek(uint32_t offset) {
    if (!data_ || offset > size_) {
        return false;
    }
    pos_ = offset;
    return true;
}

}  // namespace audio
