// The file list of a release ("files.txt"): remote name TAB local name, one per line.
#pragma once

#include <string>
#include <vector>

namespace net {

const size_t kMaxFileListBytes = 4096;
const size_t kMaxFileListLine = 259;

class ReleaseFileList {
public:
    ReleaseFileList();
    virtual ~ReleaseFileList();

    // Every line ends at CR or LF (a last line without one is ignored); empty lines and lines
    // without a remote name or without a TAB are skipped. False for a list over the byte bound,
    // a line over the line bound or a local name that is not a plain file name.
    bool Parse(const std::string& text);

    const std::vector<std::string>& Remote() const { return remote_; }
    const std::vector<std::string>& Local() const { return local_; }
    size_t Count() const { return remote_.size(); }
    const std::string& Error() const { return error_; }

    // A name inside the game folder itself: not empty, not "." or "..", no separator, no NUL.
    static bool IsPlainFileName(const std::string& name);

private:
    bool AddLine(const std::string& line);

    std::vector<std::string> remote_;
    std::vector<std::string> local_;
    std::string error_;
};

}  // namespace net
