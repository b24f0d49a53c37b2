// Reads the little-endian fields of a save file in order, one by one (the files' doubles are
// not 8-aligned, so no struct is ever read whole). With retry set, fields marked as kept on
// retry are stepped over and their targets keep their values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum SaveKeep { kSaveTaken, kSaveKeptOnRetry };

class SaveFieldReader {
public:
    SaveFieldReader(const std::string& bytes, size_t start, bool retry);
    virtual ~SaveFieldReader();

    // Little-endian value of 1 to 8 bytes at an offset the caller has checked.
    static uint64_t GetLe(const std::string& bytes, size_t at, int count);

    // Past the end a value reads as 0; callers check the file's size first.
    void Int(int32_t& v, SaveKeep keep = kSaveTaken);
    void Bits(uint32_t& v);
    void Int64(int64_t& v, SaveKeep keep = kSaveTaken);
    void Double(double& v, SaveKeep keep = kSaveTaken);
    void Bytes(uint8_t* p, size_t n);

private:
    bool Skips(SaveKeep keep) const { return retry_ && keep == kSaveKeptOnRetry; }
    uint64_t Take(int n);

    const std::string& bytes_;
    size_t pos_;
    bool retry_;
};
