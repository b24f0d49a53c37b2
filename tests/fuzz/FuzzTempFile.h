// Writes fuzz input to a file in a temporary folder, for the readers that take a path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class FuzzTempFile {
public:
    explicit FuzzTempFile(const char* name);
    virtual ~FuzzTempFile();

    // Replaces the file's contents; false when it cannot be written.
    bool Write(const uint8_t* data, size_t size);
    const std::string& Path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
};
