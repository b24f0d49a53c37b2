// Which pending files the game has handed to `modify` already, kept in the game folder.
#include "engine/HandOverRecord.h"

#include <sys/stat.h>

#include <sstream>

#include "platform/net/ReleaseFileList.h"
#include "platform/os/FileSystem.h"

// Remembers files as name and identity, one tab-separated line each in a small text file. Load
// fills the map, HandedOverBefore compares the stored identity with the one on disk now, and Note
// and Prune change the map and save it. Load must come first, since a save writes the whole map
// and would drop records not yet read.
const char HandOverRecord::kFileName[] = "handover.txt";

namespace {
const size_t kMaxRecordBytes = 4096;
}

HandOverRecord::HandOverRecord(const std::string& programFolder) : folder_(programFolder) {}

HandOverRecord::~HandOverRecord() {}

std::string HandOverRecord::Identity(const std::string& name) const {
    struct stat st;
    // lstat describes a symbolic link itself, not its target. A file that cannot be examined gets
    // an empty identity, which Prune takes as gone.
    if (lstat((folder_ + "/" + name).c_str(), &st) != 0)
        return std::string();
    std::ostringstream id;
    id << st.st_size << ' ' << st.st_mtim.tv_sec << '.' << st.st_mtim.tv_nsec;
    return id.str();
}

void HandOverRecord::Load() {
    handed_.clear();
    std::string text;
    if (!os::ReadWholeFile(folder_ + "/" + kFileName, text, kMaxRecordBytes))
        return;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        std::string name = line.substr(0, tab);
        // Names from the record are later joined to the folder path, so a line whose name is not a
        // plain file name is dropped.
        if (net::ReleaseFileList::IsPlainFileName(name))
            handed_[name] = line.substr(tab + 1);
    }
}

bool HandOverRecord::HandedOverBefore(const std::string& name) const {
    auto it = handed_.find(name);
    return it != handed_.end() && it->second == Identity(name);
}

bool HandOverRecord::Note(const std::string& name) {
    handed_[name] = Identity(name);
    return Save();
}

void HandOverRecord::Prune() {
    bool changed = false;
    for (auto it = handed_.begin(); it != handed_.end();) {
        if (Identity(it->first).empty()) {
            it = handed_.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    if (changed)
        Save();
}

bool HandOverRecord::Save() const {
    std::string text;
    for (const auto& entry : handed_) text += entry.first + "\t" + entry.second + "\n";
    return os::WriteFileAtomic(folder_ + "/" + kFileName, text.data(), text.size());
}
