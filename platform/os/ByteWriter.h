// Little-endian writing of a byte image: values appended to a vector the caller owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace os {

class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out);
    virtual ~ByteWriter();

    void U8(uint8_t v) { out_.push_back(v); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    // The low `bytes` bytes of v, lowest first.
    void UInt(uint32_t v, size_t bytes);
    void Bytes(const void* data, size_t n);
    void Zeros(size_t n) { out_.insert(out_.end(), n, 0); }
    size_t Size() const { return out_.size(); }

private:
    std::vector<uint8_t>& out_;
};

}  // namespace os
