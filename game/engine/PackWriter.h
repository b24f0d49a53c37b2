// Writes pack files in the format PackFile reads: a 32-bit little-endian count, the
// directory of NUL-terminated upper-cased names with offsets and sizes, then the data.
// Used by the pack tool and the tests; output is deterministic (names in directory order).
#pragma once

#include <map>
#include <string>

class PackWriter {
public:
    PackWriter();
    virtual ~PackWriter();

    // Adds a file under its stored name; false (and nothing added) when the name is too long,
    // or when another file already has the same stored name.
    bool Add(const std::string& name, const std::string& data);
    bool Contains(const std::string& name) const;
    bool Write(const std::string& path) const;
    std::string Image() const;
    size_t Count() const { return files_.size(); }

private:
    std::map<std::string, std::string> files_;
};
