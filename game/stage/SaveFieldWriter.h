// Writes the little-endian fields of a save file in order, one by one; the same field walk
// drives SaveFieldReader, so the two cannot drift apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "stage/SaveFieldReader.h"

class SaveFieldWriter {
public:
    SaveFieldWriter();
    virtual ~SaveFieldWriter();

    // The keep mark only matters when reading.
    void Int(const int32_t& v, SaveKeep = kSaveTaken);
    void Bits(const uint32_t& v);
    void Int64(const int64_t& v, SaveKeep = kSaveTaken);
    void Double(const double& v, SaveKeep = kSaveTaken);
    void Bytes(const uint8_t* p, size_t n);

    const std::string& Image() const { return out_; }

private:
    void Put(uint64_t v, int count);

    std::string out_;
};
