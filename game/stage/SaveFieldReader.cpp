// Field-by-field reader of the save files.
#include "stage/SaveFieldReader.h"

#include <cstring>

// Takes fields from a byte string one after another, each call moving the position on by the
// field's full width. Take serves the numbers and Bytes copies runs directly. The string is held
// by reference, so it must outlive the reader.
SaveFieldReader::SaveFieldReader(const std::string& bytes, size_t start, bool retry)
    : bytes_(bytes), pos_(start), retry_(retry) {}

SaveFieldReader::~SaveFieldReader() {}

uint64_t SaveFieldReader::GetLe(const std::string& bytes, size_t at, int count) {
    uint64_t v = 0;
    for (int i = count - 1; i >= 0; --i) {
        v = (v << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    }
    return v;
}

uint64_t SaveFieldReader::Take(int n) {
    uint64_t v = pos_ + static_cast<size_t>(n) <= bytes_.size() ? GetLe(bytes_, pos_, n) : 0;
    pos_ += static_cast<size_t>(n);
    return v;
}

void SaveFieldReader::Int(int32_t& v, SaveKeep keep) {
    // The bytes are taken before the keep test, so a field that is skipped still moves the
    // position and the next one lines up.
    uint64_t x = Take(4);
    if (!Skips(keep)) {
        v = static_cast<int32_t>(static_cast<uint32_t>(x));
    }
}

void SaveFieldReader::Bits(uint32_t& v) {
    v = static_cast<uint32_t>(Take(4));
}

void SaveFieldReader::Int64(int64_t& v, SaveKeep keep) {
    uint64_t x = Take(8);
    if (!Skips(keep)) {
        v = static_cast<int64_t>(x);
    }
}

void SaveFieldReader::Double(double& v, SaveKeep keep) {
    uint64_t x = Take(8);
    if (!Skips(keep)) {
        memcpy(&v, &x, sizeof v);
    }
}

void SaveFieldReader::Bytes(uint8_t* p, size_t n) {
    // Past the end only the bytes present are copied, and the rest of the target keeps its
    // contents.
    size_t have = pos_ < bytes_.size() ? bytes_.size() - pos_ : 0;
    size_t count = n < have ? n : have;
    if (count > 0) {
        memcpy(p, bytes_.data() + pos_, count);
    }
    pos_ += n;
}
