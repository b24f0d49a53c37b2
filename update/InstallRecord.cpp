// The record of an install under way in the game folder, and finishing or undoing it.
#include "InstallRecord.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "platform/net/ReleaseFileList.h"
#include "platform/os/FileSystem.h"

namespace {

// Keeps a small text record of an install in the game folder so that a killed run can be completed
// or reversed later. Begin stores the release and its entries in the members and writes them out;
// End and Undo work from those members, and Resolve refills them from disk through Read before it
// acts. A record in mode "install" whose files still fit the order of the renames is carried
// forward by Finish; otherwise Undo puts the earlier files back. Both ways remove the record last,
// so a step cut short can be repeated.
const char kHeading[] = "QM install record";
const char kReleaseKey[] = "release ";
const char kModeKey[] = "mode ";
const char kModeInstall[] = "install";
const char kModeUndo[] = "undo";
// A release lists at most a few hundred files (its list is at most 4 KiB).
const size_t kMaxRecordBytes = 1 << 20;

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool Named(const std::string& name, const char* prefix) {
    return StartsWith(name, prefix) && net::ReleaseFileList::IsPlainFileName(name);
}

// Reads errno, so call it straight after the failing step, before another call can change the
// value.
std::string Failure(const std::string& what) {
    return what + " (" + std::strerror(errno) + ")";
}

}  // namespace

const char InstallRecord::kFileName[] = ".qminstall";

InstallRecord::InstallRecord(const std::string& folder) : folder_(folder) {}

InstallRecord::~InstallRecord() {}

std::string InstallRecord::Path(const std::string& name) const {
    return folder_ + "/" + name;
}

// lstat looks at the name itself, so a link counts as present even when its target is gone. A
// lookup that fails for whatever reason counts as absent.
bool InstallRecord::Exists(const std::string& name) const {
    struct stat st;
    return lstat(Path(name).c_str(), &st) == 0;
}

// Three header lines, then one line per entry with tabs between the names; nothing follows the
// second tab when no file was there before. Read expects exactly this layout, so change the two
// together.
bool InstallRecord::Write(const char* mode) {
    std::string text = std::string(kHeading) + "\n" + kReleaseKey + release_ + "\n" + kModeKey + mode + "\n";
    for (const Entry& e : entries_) text += e.local + "\t" + e.temp + "\t" + e.kept + "\n";
    return os::WriteFileAtomic(Path(kFileName), text.data(), text.size());
}

// On false, release_ and entries_ may be partly filled and must not be acted on; Resolve stops at
// once in that case.
bool InstallRecord::Read(std::string& mode, std::string& error) {
    std::string text;
    if (!os::ReadWholeFile(Path(kFileName), text, kMaxRecordBytes)) {
        error = Failure("it cannot be read");
        return false;
    }
    std::istringstream in(text);
    std::string heading, release, modeLine, line;
    std::getline(in, heading);
    std::getline(in, release);
    std::getline(in, modeLine);
    if (heading != kHeading || !StartsWith(release, kReleaseKey) || !StartsWith(modeLine, kModeKey)) {
        error = "it is damaged";
        return false;
    }
    release_ = release.substr(std::strlen(kReleaseKey));
    mode = modeLine.substr(std::strlen(kModeKey));
    entries_.clear();
    while (std::getline(in, line)) {
        size_t a = line.find('\t');
        // Without a first tab b becomes npos too, so a line with fewer than two tabs, an empty one
        // included, is refused below as damaged.
        size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
        Entry e;
        if (b != std::string::npos) {
            e.local = line.substr(0, a);
            e.temp = line.substr(a + 1, b - a - 1);
            e.kept = line.substr(b + 1);
        }
        // Only names this program gives, in the game folder itself.
        if (b == std::string::npos || !net::ReleaseFileList::IsPlainFileName(e.local) ||
            !Named(e.temp, kInstallTempPrefix) || (!e.kept.empty() && !Named(e.kept, kInstallKeptPrefix))) {
            error = "it is damaged";
            return false;
        }
        entries_.push_back(e);
    }
    if (mode != kModeInstall && mode != kModeUndo) {
        error = "it is damaged";
        return false;
    }
    return true;
}

bool InstallRecord::Begin(const std::string& release, const std::vector<Entry>& entries) {
    release_ = release;
    entries_ = entries;
    return Write(kModeInstall);
}

bool InstallRecord::Remove() {
    // A record that is already gone counts as removed, and the folder is still synced.
    if (unlink(Path(kFileName).c_str()) != 0 && errno != ENOENT)
        return false;
    return os::SyncFolder(folder_);
}

bool InstallRecord::End() {
    // These unlinks go unchecked: a run killed in here leaves the record, and the next Resolve
    // gets back to End with some kept names already gone.
    for (const Entry& e : entries_)
        if (!e.kept.empty())
            unlink(Path(e.kept).c_str());
    return Remove();
}

// Relies on the renames running in entry order. With three entries and a run killed after the
// first rename, entry 0 has its local and no temp, entry 1 still has its temp, so n stops at 1;
// entries 1 and 2 are both waiting, and Finish goes on from 1. A temp missing after n gives false,
// and Resolve undoes instead.
bool InstallRecord::RenamedPrefix(size_t& n) const {
    n = 0;
    while (n < entries_.size() && !Exists(entries_[n].temp) && Exists(entries_[n].local)) ++n;
    for (size_t i = n; i < entries_.size(); ++i)
        if (!Exists(entries_[i].temp))
            return false;
    return true;
}

bool InstallRecord::Finish(size_t renamed, std::string& error) {
    for (size_t i = renamed; i < entries_.size(); ++i) {
        if (rename(Path(entries_[i].temp).c_str(), Path(entries_[i].local).c_str()) != 0) {
            error = Failure("cannot replace " + entries_[i].local);
            return false;
        }
    }
    // The renames must be on disk before End drops the kept names, which are the way back to the
    // old files.
    if (!os::SyncFolder(folder_) || !End()) {
        error = Failure("cannot sync the game folder");
        return false;
    }
    return true;
}

bool InstallRecord::PutBack(std::string& error) {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        // Looked up before this entry is touched: a temp still there means its rename never
        // happened. Where nothing was kept, this decides whether local is a new file that has to
        // go.
        bool waiting = Exists(it->temp);
        if (!it->kept.empty()) {
            // The kept name goes once it is back in place: a second undo skips it.
            if (Exists(it->kept) && rename(Path(it->kept).c_str(), Path(it->local).c_str()) != 0) {
                error = Failure("cannot put " + it->local + " back");
                return false;
            }
            // A file never replaced is the kept name's own: that rename changes nothing.
            unlink(Path(it->kept).c_str());
        } else if (!waiting && unlink(Path(it->local).c_str()) != 0 && errno != ENOENT) {
            error = Failure("cannot remove the new " + it->local);
            return false;
        }
        if (waiting && unlink(Path(it->temp).c_str()) != 0 && errno != ENOENT) {
            error = Failure("cannot remove " + it->temp);
            return false;
        }
    }
    if (!os::SyncFolder(folder_)) {
        error = Failure("cannot sync the game folder");
        return false;
    }
    return true;
}

bool InstallRecord::Undo(std::string& error) {
    // Marked first: an undo cut short is carried on as an undo, never turned into a finish.
    if (!Write(kModeUndo)) {
        error = Failure("cannot write " + Path(kFileName));
        return false;
    }
    if (!PutBack(error))
        return false;
    if (!Remove()) {
        error = Failure("cannot remove " + Path(kFileName));
        return false;
    }
    return true;
}

InstallRecord::Outcome InstallRecord::Resolve(std::string& message) {
    message.clear();
    if (!Exists(kFileName))
        return kNoRecord;
    std::string mode, error;
    std::string what = "An interrupted install";
    if (!Read(mode, error)) {
        message = what + " left " + Path(kFileName) + ", but " + error +
                  ". Remove it and install the release again.";
        return kFailed;
    }
    what += " of release " + release_;
    size_t renamed = 0;
    // A failed Finish does not fall through to Undo; it ends in kFailed below with its error in
    // the message.
    if (mode == kModeInstall && RenamedPrefix(renamed)) {
        if (Finish(renamed, error)) {
            message = what + " was finished: the game folder holds that release.";
            return kFinished;
        }
    } else if (Undo(error)) {
        message = what + " was undone: the game folder holds the files it had before.";
        return kUndone;
    }
    message = what + " can be neither finished nor undone: " + error + ".";
    return kFailed;
}
