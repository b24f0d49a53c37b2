// Profile-file reader and writer.
#include "platform/os/ProfileFile.h"

#include <strings.h>

#include <cerrno>

#include "platform/os/FileSystem.h"

namespace os {

namespace {

// Keeps a profile as its plain list of text lines and works each lookup out from them, with no
// parsed table beside it. Load splits the file into lines_; GetString and SetString find the
// section header, then the key between it and the next header. SetString changes or inserts lines
// in memory, and nothing reaches the disk until Save writes Text() out.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) {
        return std::string();
    }
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

bool SameName(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// "[name]" → name; false for any other line.
bool SectionName(const std::string& line, std::string& name) {
    std::string t = Trim(line);
    if (t.size() < 2 || t[0] != '[') {
        return false;
    }
    // Whatever follows the first closing bracket is ignored: "[ Screen ] ; main" names the section
    // "Screen".
    size_t close = t.find(']');
    if (close == std::string::npos) {
        return false;
    }
    name = Trim(t.substr(1, close - 1));
    return true;
}

bool KeyOf(const std::string& line, std::string& key, std::string& value) {
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';') {
        return false;
    }
    // The first equals sign splits the line, so "path = a=b" has the key "path" and the value
    // "a=b".
    size_t eq = t.find('=');
    if (eq == std::string::npos) {
        return false;
    }
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return true;
}

}  // namespace

ProfileFile::ProfileFile() {}

ProfileFile::~ProfileFile() {}

bool ProfileFile::Load(const std::string& path) {
    lines_.clear();
    std::string text;
    if (!ReadWholeFile(path, text, kMaxProfileBytes)) {
        // errno tells a missing file from a failed read, so no call may come between ReadWholeFile
        // and this test.
        return errno == ENOENT;
    }
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        // Both line endings are accepted, and a last line without one still counts: "a\r\nb" loads
        // as "a" and "b", and Text gives "a\r\nb\r\n".
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines_.push_back(line);
        if (nl == std::string::npos) {
            break;
        }
        start = nl + 1;
    }
    return true;
}

std::string ProfileFile::Text() const {
    std::string text;
    for (const std::string& line : lines_) {
        text += line;
        text += "\r\n";
    }
    return text;
}

bool ProfileFile::Save(const std::string& path) const {
    std::string text = Text();
    return WriteFileAtomic(path, text.data(), text.size());
}

int ProfileFile::FindSection(const std::string& section) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        std::string name;
        // The first section of that name wins; a later one with the same name is not searched.
        if (SectionName(lines_[i], name) && SameName(name, section)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// One past the section's last line: the index of the next header, or lines_.size() for the last
// section.
int ProfileFile::SectionEnd(int header) const {
    size_t i = static_cast<size_t>(header) + 1;
    std::string name;
    while (i < lines_.size() && !SectionName(lines_[i], name)) {
        ++i;
    }
    return static_cast<int>(i);
}

int ProfileFile::FindKey(int header, const std::string& key) const {
    int end = SectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        std::string k, v;
        if (KeyOf(lines_[i], k, v) && SameName(k, key)) {
            return i;
        }
    }
    return -1;
}

bool ProfileFile::GetString(const std::string& section, const std::string& key, std::string& out) const {
    int header = FindSection(section);
    if (header < 0) {
        return false;
    }
    int line = FindKey(header, key);
    if (line < 0) {
        return false;
    }
    std::string k;
    // FindKey has already accepted this line, so the result needs no check. On the failure paths
    // above, out keeps its old value.
    KeyOf(lines_[line], k, out);
    return true;
}

int32_t ProfileFile::ParseInt(const std::string& value) {
    size_t i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == '-' || value[i] == '+')) {
        negative = value[i] == '-';
        ++i;
    }
    // Unsigned, so that overflow wraps instead of being undefined: "4294967295" reads as -1.
    // "-12px" stops at the p and negates 12 to give -12.
    uint32_t result = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        result = result * 10u + static_cast<uint32_t>(value[i] - '0');
    }
    if (negative) {
        result = 0u - result;
    }
    return static_cast<int32_t>(result);
}

int32_t ProfileFile::GetInt(const std::string& section, const std::string& key, int32_t def) const {
    std::string value;
    if (!GetString(section, key, value)) {
        return def;
    }
    return ParseInt(value);
}

void ProfileFile::SetString(const std::string& section, const std::string& key, const std::string& value) {
    std::string line = key + "=" + value;
    int header = FindSection(section);
    if (header < 0) {
        lines_.push_back("[" + section + "]");
        lines_.push_back(line);
        return;
    }
    int existing = FindKey(header, key);
    if (existing >= 0) {
        // The whole line is replaced, so the key takes the caller's spelling and any blanks around
        // the equals sign go.
        lines_[existing] = line;
        return;
    }
    // After the section's last non-blank line, so a blank separator line stays between sections.
    int end = SectionEnd(header);
    // With the header at 0, keys at 1 and 2, a blank at 3 and the next header at 4, end drops from
    // 4 to 3 and the new key goes before the blank. The header bounds the search, so in an empty
    // section the key lands right below it.
    while (end - 1 > header && Trim(lines_[end - 1]).empty()) {
        --end;
    }
    lines_.insert(lines_.begin() + end, line);
}

void ProfileFile::SetInt(const std::string& section, const std::string& key, int32_t value) {
    SetString(section, key, std::to_string(value));
}

}  // namespace os
