// Little-endian appends.
#include "platform/os/ByteWriter.h"

namespace os {

// Appends to the caller's vector, which must outlive the writer; U16 and U32 both go through UInt.
ByteWriter::ByteWriter(std::vector<uint8_t>& out) : out_(out) {}

ByteWriter::~ByteWriter() {}

void ByteWriter::U16(uint16_t v) {
    UInt(v, 2);
}

void ByteWriter::U32(uint32_t v) {
    UInt(v, 4);
}

void ByteWriter::UInt(uint32_t v, size_t bytes) {
    for (size_t k = 0; k < bytes; ++k) {
        // 0x1234 in two bytes is stored as 34, then 12.
        out_.push_back(static_cast<uint8_t>(v >> (8 * k)));
    }
}

void ByteWriter::Bytes(const void* data, size_t n) {
    // With n of 0, data may be null.
    if (n > 0) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        out_.insert(out_.end(), p, p + n);
    }
}

}  // namespace os
