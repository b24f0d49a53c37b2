// The file list of a release ("files.txt"): remote name TAB local name, one per line.
#include "platform/net/ReleaseFileList.h"

namespace net {

// Parses a text into two parallel lists, where entry i of remote_ and of local_ come from the same
// line. Parse splits the text and AddLine checks and stores each line, stopping at the first bad
// one with the reason in error_.
ReleaseFileList::ReleaseFileList() {}

ReleaseFileList::~ReleaseFileList() {}

bool ReleaseFileList::IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    // The explicit length 3 keeps the NUL in the set.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool ReleaseFileList::AddLine(const std::string& line) {
    if (line.size() > kMaxFileListLine) {
        error_ = "line too long";
        return false;
    }
    size_t tab = line.find('\t');
    if (tab == 0 || line.empty() || tab == std::string::npos)
        return true;
    size_t end = line.find('\t', tab + 1);
    // Text after a second TAB is ignored.
    std::string local = line.substr(tab + 1, end == std::string::npos ? std::string::npos : end - tab - 1);
    if (!IsPlainFileName(local)) {
        error_ = "bad local name: " + local;
        return false;
    }
    remote_.push_back(line.substr(0, tab));
    local_.push_back(local);
    return true;
}

bool ReleaseFileList::Parse(const std::string& text) {
    remote_.clear();
    local_.clear();
    error_.clear();
    if (text.size() > kMaxFileListBytes) {
        error_ = "list too long";
        return false;
    }
    std::string line;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            // CRLF yields an extra empty line, which AddLine skips.
            if (!AddLine(line))
                return false;
            line.clear();
        } else {
            line += c;
        }
    }
    return true;
}

}  // namespace net
