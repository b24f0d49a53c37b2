// The game folder as `update` installs into it: fresh temporary files, leftovers of a run that
// died, and the all-or-nothing replacement of the installed files.
#include "InstallFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/os/FileSystem.h"

namespace {

const char kUniqueSuffix[] = ".XXXXXX";
const size_t kUniqueLength = 6;
const int kKeepAttempts = 10;

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// ".<local>.XXXXXX", the temporary name of earlier versions of the program.
bool IsOldTempName(const std::string& entry, const std::string& local) {
    std::string head = "." + local + ".";
    if (entry.size() != head.size() + kUniqueLength || entry.compare(0, head.size(), head) != 0)
        return false;
    for (size_t k = head.size(); k < entry.size(); ++k) {
        char c = entry[k];
        bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum)
            return false;
    }
    return true;
}

std::string ErrorText() {
    return std::strerror(errno);
}

}  // namespace

void (*InstallFolder::afterRename)(size_t renamed) = nullptr;

InstallFolder::InstallFolder(const std::string& folder) : folder_(folder) {}

InstallFolder::~InstallFolder() {}

int InstallFolder::RemoveLeftovers(const std::vector<std::string>& localNames) {
    DIR* dir = opendir(folder_.c_str());
    if (!dir)
        return 0;
    std::vector<std::string> leftovers;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        bool ours = StartsWith(name, kInstallTempPrefix) || StartsWith(name, kInstallKeptPrefix);
        for (const std::string& local : localNames) ours = ours || IsOldTempName(name, local);
        if (ours)
            leftovers.push_back(name);
    }
    closedir(dir);
    int removed = 0;
    for (const std::string& name : leftovers) {
        // Only plain files: a folder or a link of that name is not something this program made.
        std::string path = folder_ + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && unlink(path.c_str()) == 0)
            ++removed;
    }
    if (removed > 0)
        Sync();
    return removed;
}

int InstallFolder::CreateTemp(const std::string& localName, std::string& path) {
    std::string pattern = folder_ + "/" + kInstallTempPrefix + localName + kUniqueSuffix;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        path = name.data();
    return fd;
}

bool InstallFolder::KeepAside(const std::string& local, std::string& kept) {
    std::string target = folder_ + "/" + local;
    std::string pattern = folder_ + "/" + kInstallKeptPrefix + local + kUniqueSuffix;
    // A second name for the installed file: the target itself never goes missing, and an install
    // that is undone renames the kept name back over it.
    for (int attempt = 0; attempt < kKeepAttempts; ++attempt) {
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        int fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            return false;
        close(fd);
        unlink(name.data());
        if (link(target.c_str(), name.data()) == 0) {
            kept = name.data() + folder_.size() + 1;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

void InstallFolder::RemoveKept(const std::vector<InstallRecord::Entry>& entries) {
    for (const InstallRecord::Entry& e : entries)
        if (!e.kept.empty())
            unlink((folder_ + "/" + e.kept).c_str());
}

InstallRecord::Outcome InstallFolder::Resolve(std::string& message) {
    InstallRecord record(folder_);
    return record.Resolve(message);
}

bool InstallFolder::Install(const std::string& release, const std::vector<std::string>& temps,
                            const std::vector<std::string>& localNames, std::string& error) {
    // Every installed file gets its second name first; nothing is renamed yet.
    std::vector<InstallRecord::Entry> entries;
    for (size_t i = 0; i < temps.size() && i < localNames.size(); ++i) {
        InstallRecord::Entry e;
        e.local = localNames[i];
        e.temp = temps[i].substr(temps[i].find_last_of('/') + 1);
        struct stat st;
        if (lstat((folder_ + "/" + e.local).c_str(), &st) == 0 && !KeepAside(e.local, e.kept)) {
            error = "Cannot keep " + e.local + " aside (" + ErrorText() + ")";
            RemoveKept(entries);
            return false;
        }
        entries.push_back(e);
    }
    // The record is on disk before the first rename: a run that dies from here on is finished
    // or undone by whichever program starts next.
    InstallRecord record(folder_);
    if (!record.Begin(release, entries)) {
        error = "Cannot write the install record (" + ErrorText() + ")";
        RemoveKept(entries);
        return false;
    }
    if (afterRename)
        afterRename(0);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (rename(temps[i].c_str(), (folder_ + "/" + entries[i].local).c_str()) != 0) {
            error = "Cannot replace " + entries[i].local + " (" + ErrorText() + ")";
            return Abandon(record, error);
        }
        if (afterRename)
            afterRename(i + 1);
    }
    if (!Sync()) {
        error = "Cannot sync the game folder (" + ErrorText() + ")";
        return Abandon(record, error);
    }
    // Installed: a record that cannot be removed now is cleared by the next start.
    record.End();
    return true;
}

bool InstallFolder::Abandon(InstallRecord& record, std::string& error) {
    std::string why;
    if (!record.Undo(why))
        error += "; the files cannot be put back either: " + why;
    return false;
}

bool InstallFolder::Sync() const {
    return os::SyncFolder(folder_);
}
