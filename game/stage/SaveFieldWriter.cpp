// Field-by-field writer of the save files.
#include "stage/SaveFieldWriter.h"

#include <cstring>

// Appends each field to out_ lowest byte first, without padding and whatever the machine's byte
// order. The unnamed keep marks let one templated walk call writer and reader alike.
SaveFieldWriter::SaveFieldWriter() {}

SaveFieldWriter::~SaveFieldWriter() {}

void SaveFieldWriter::Put(uint64_t v, int count) {
    // Put(0x3FF, 4) appends FF 03 00 00.
    for (int i = 0; i < count; ++i) {
        out_ += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

void SaveFieldWriter::Int(const int32_t& v, SaveKeep) {
    Put(static_cast<uint32_t>(v), 4);
}

void SaveFieldWriter::Bits(const uint32_t& v) {
    Put(v, 4);
}

void SaveFieldWriter::Int64(const int64_t& v, SaveKeep) {
    Put(static_cast<uint64_t>(v), 8);
}

void SaveFieldWriter::Double(const double& v, SaveKeep) {
    uint64_t bits = 0;
    memcpy(&bits, &v, sizeof bits);
    Put(bits, 8);
}

void SaveFieldWriter::Bytes(const uint8_t* p, size_t n) {
    out_.append(reinterpret_cast<const char*>(p), n);
}
