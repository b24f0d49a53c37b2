// Bounded little-endian reads over a memory image.
#include "platform/os/ByteReader.h"

#include <cstring>

namespace os {

// Reads step through memory the caller keeps alive; the number readers and Bytes go through Take,
// which moves the position. A null image counts as empty.
ByteReader::ByteReader(const uint8_t* data, size_t size)
    : data_(data), size_(data ? size : 0), pos_(0), ok_(true) {}

ByteReader::~ByteReader() {}

const uint8_t* ByteReader::Take(size_t n) {
    // Compared by subtraction because pos_ + n could wrap; pos_ never exceeds size_.
    if (!ok_ || n > size_ - pos_ || !data_) {
        ok_ = false;
        return nullptr;
    }
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
}

bool ByteReader::Bytes(void* out, size_t n) {
    if (n == 0) {
        return ok_;
    }
    const uint8_t* p = Take(n);
    if (!p) {
        return false;
    }
    memcpy(out, p, n);
    return true;
}

bool ByteReader::Seek(size_t pos) {
    // Seeking exactly to the end is allowed.
    if (!ok_ || pos > size_) {
        ok_ = false;
        return false;
    }
    pos_ = pos;
    return true;
}

uint8_t ByteReader::U8() {
    const uint8_t* p = Take(1);
    return p ? p[0] : 0;
}

uint16_t ByteReader::U16() {
    const uint8_t* p = Take(2);
    return p ? Le16(p) : 0;
}

uint32_t ByteReader::U32() {
    const uint8_t* p = Take(4);
    return p ? Le32(p) : 0;
}

}  // namespace os
