// Profile (INI) files with the semantics of the classic profile-file calls: sections in
// brackets, "key=value" lines, names compared without regard to case, blanks around names
// and values ignored, a missing file or key giving the caller's default. Writing keeps
// every other line (comments, unknown keys, their order), replaces the first matching key
// in place and appends a missing key at the end of its section, or a missing section at
// the end of the file. Shared by the game and the settings program.
//
// Number rule: an optional sign and leading decimal digits are read; a value that does
// not start that way (an empty value included) reads as 0; the result wraps to 32 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace os {

// A settings file is a few kilobytes; anything larger (or not a regular file) is refused.
const size_t kMaxProfileBytes = 64 * 1024;

class ProfileFile {
public:
    ProfileFile();
    virtual ~ProfileFile();

    // Reads the file; a missing file is an empty profile (still true). False on a read error and
    // for a file refused unread (not a regular file, or larger than kMaxProfileBytes; errno
    // EINVAL or EFBIG); the profile is empty then.
    bool Load(const std::string& path);
    // Writes the whole profile to path through a temporary file and a rename.
    bool Save(const std::string& path) const;

    int32_t GetInt(const std::string& section, const std::string& key, int32_t def) const;
    bool GetString(const std::string& section, const std::string& key, std::string& out) const;
    void SetString(const std::string& section, const std::string& key, const std::string& value);
    void SetInt(const std::string& section, const std::string& key, int32_t value);

    // The profile's text as Save writes it.
    std::string Text() const;

    static int32_t ParseInt(const std::string& value);

private:
    // Index of the section header line, or -1.
    int FindSection(const std::string& section) const;
    // Index of the key's line inside the section starting at header, or -1.
    int FindKey(int header, const std::string& key) const;
    int SectionEnd(int header) const;

    std::vector<std::string> lines_;
};

}  // namespace os
