// Little-endian reading of a byte image held in memory. Every read is bounded by the bytes
// left; the first read that does not fit sets a sticky error, after which reads give zeros,
// so a parser can read a record field by field and check Ok() once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace os {

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size);
    virtual ~ByteReader();

    bool Ok() const { return ok_; }
    // Sets the sticky error, as a failed read does (for faults the caller finds in a value).
    void Fail() { ok_ = false; }
    size_t Pos() const { return pos_; }
    size_t Size() const { return size_; }
    size_t Left() const { return size_ - pos_; }
    const uint8_t* Data() const { return data_; }

    // n bytes in place, or null (and the error set) when fewer are left.
    const uint8_t* Take(size_t n);
    bool Bytes(void* out, size_t n);
    bool Skip(size_t n) {
        Take(n);
        return ok_;
    }
    bool Seek(size_t pos);

    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    int32_t I32() { return static_cast<int32_t>(U32()); }
    // The image and the machine are both little-endian IEEE, so floats copy as bytes.
    bool Floats(float* out, size_t count) { return Bytes(out, sizeof(float) * count); }

    static uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
    static uint32_t Le32(const uint8_t* p) {
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
               static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_;
    bool ok_;
};

}  // namespace os
