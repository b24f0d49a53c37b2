// The version resource of a program file. On this system it is an ELF section ".qmver"
// that the build puts into the program: lines "Translation=llll cccc" (language and code
// page, hexadecimal) and "\StringFileInfo\llllcccc\Key=Value", so another program (the
// settings program) can read the game's version from the game's own file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace os {

class VersionResource {
public:
    VersionResource();
    virtual ~VersionResource();

    // Reads the section from an ELF file; false when the file or the section is missing or empty.
    bool LoadFromFile(const std::string& path);
    // Parses the block's text directly (tests, and the reader above).
    bool LoadFromText(const std::string& text);

    const std::vector<std::pair<uint16_t, uint16_t>>& Translations() const { return translations_; }
    // Value of "\StringFileInfo\%04x%04x\%s"-style path; false when absent.
    bool Query(const std::string& path, std::string& value) const;
    // Value of a string key ("ProductName") under the first translation that has it.
    bool GetString(const std::string& key, std::string& value) const;

private:
    std::vector<std::pair<uint16_t, uint16_t>> translations_;
    std::vector<std::pair<std::string, std::string>> values_;
};

// Reads one named section of an ELF file into out.
bool ReadElfSection(const std::string& path, const std::string& name, std::string& out);

}  // namespace os
