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

// Temporary names carry a prefix of their own so that a later run knows them for its leftovers.
const char kTempPrefix[] = ".qmupdate.";
const char kKeptPrefix[] = ".qmkept.";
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

InstallFolder::InstallFolder(const std::string& folder) : folder_(folder) {}

InstallFolder::~InstallFolder() {}

int InstallFolder::RemoveLeftovers(const std::vector<std::string>& localNames) {
    DIR* dir = opendir(folder_.c_str());
    if (!dir)
        return 0;
    std::vector<std::string> leftovers;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        bool ours = StartsWith(name, kTempPrefix) || StartsWith(name, kKeptPrefix);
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
    std::string pattern = folder_ + "/" + kTempPrefix + localName + kUniqueSuffix;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        path = name.data();
    return fd;
}

bool InstallFolder::KeepAside(const std::string& target, std::string& kept) {
    std::string pattern = folder_ + "/" + kKeptPrefix + target.substr(folder_.size() + 1) + kUniqueSuffix;
    // A second name for the installed file: the target itself never goes missing, and a failed
    // install renames the kept name back over it.
    for (int attempt = 0; attempt < kKeepAttempts; ++attempt) {
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        int fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            return false;
        close(fd);
        unlink(name.data());
        if (link(target.c_str(), name.data()) == 0) {
            kept = name.data();
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

void InstallFolder::PutBack(const std::vector<Replaced>& replaced) {
    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
        if (it->kept.empty())
            unlink(it->target.c_str());
        else
            rename(it->kept.c_str(), it->target.c_str());
    }
}

void InstallFolder::RemoveKept(const std::vector<Replaced>& replaced) {
    for (const Replaced& r : replaced)
        if (!r.kept.empty())
            unlink(r.kept.c_str());
}

bool InstallFolder::Install(const std::vector<std::string>& temps, const std::vector<std::string>& localNames,
                            std::string& error) {
    std::vector<Replaced> replaced;
    for (size_t i = 0; i < temps.size() && i < localNames.size(); ++i) {
        Replaced r;
        r.target = folder_ + "/" + localNames[i];
        struct stat st;
        bool exists = lstat(r.target.c_str(), &st) == 0;
        if (exists && !KeepAside(r.target, r.kept)) {
            error = "Cannot keep " + r.target + " aside (" + ErrorText() + ")";
        } else if (rename(temps[i].c_str(), r.target.c_str()) != 0) {
            error = "Cannot replace " + r.target + " (" + ErrorText() + ")";
            if (!r.kept.empty())
                unlink(r.kept.c_str());
        } else {
            replaced.push_back(r);
            continue;
        }
        PutBack(replaced);
        Sync();
        return false;
    }
    if (!Sync()) {
        error = "Cannot sync the game folder (" + ErrorText() + ")";
        PutBack(replaced);
        Sync();
        return false;
    }
    RemoveKept(replaced);
    Sync();
    return true;
}

bool InstallFolder::Sync() const {
    return os::SyncFolder(folder_);
}
