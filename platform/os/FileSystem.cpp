// POSIX implementation of the file-system services.
#include "platform/os/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace os {

std::string ApplicationDataFolder() {
    const char* xdg = getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
        return xdg;
    }
    const char* home = getenv("HOME");
    return std::string(home ? home : "") + "/.local/share";
}

std::string UserDataFolder() {
    return ApplicationDataFolder() + "/Tessivar/Quellmoor";
}

bool CreateFolders(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/') {
            continue;
        }
        std::string level = path.substr(0, pos);
        if (mkdir(level.c_str(), 0755) != 0 && errno != EEXIST) {
            return false;
        }
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ProgramPath() {
    std::vector<char> buf(4096);
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) {
        return std::string();
    }
    return std::string(buf.data(), static_cast<size_t>(n));
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool SetWorkingFolder(const std::string& path) {
    return chdir(path.c_str()) == 0;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ReadWholeFile(const std::string& path, std::string& out, size_t maxBytes) {
    out.clear();
    // Non-blocking: opening a pipe of that name must not wait for a writer.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat st;
    int refusal = 0;
    if (fstat(fd, &st) != 0) {
        refusal = errno;
    } else if (!S_ISREG(st.st_mode)) {
        refusal = EINVAL;
    } else if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        refusal = EFBIG;
    }
    if (refusal != 0) {
        close(fd);
        errno = refusal;
        return false;
    }
    out.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = n == 0;
            refusal = errno;
            break;
        }
        // A file that grows while it is read is held to the same limit.
        if (static_cast<size_t>(n) > maxBytes - out.size()) {
            ok = false;
            refusal = EFBIG;
            break;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    if (!ok) {
        out.clear();
        errno = refusal;
    }
    return ok;
}

namespace {

bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool SyncFolder(const std::string& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool ok = fsync(fd) == 0;
    int saved = errno;
    close(fd);
    errno = saved;
    return ok;
}

namespace {

const char kTempInfix[] = ".tmp.";
const char kTempPattern[] = "XXXXXX";
const size_t kTempUniqueLength = sizeof kTempPattern - 1;

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "<name>.tmp." and six letters or digits, as mkostemp fills them in.
bool IsTempNameOf(const std::string& entry, const std::string& name) {
    std::string head = name + kTempInfix;
    if (entry.size() != head.size() + kTempUniqueLength || entry.compare(0, head.size(), head) != 0) {
        return false;
    }
    for (size_t k = head.size(); k < entry.size(); ++k) {
        char c = entry[k];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

// A temporary file of ours whose writer is gone: a plain file of this user that nobody holds
// locked (a live writer keeps its lock until the rename).
void RemoveIfStale(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        flock(fd, LOCK_EX | LOCK_NB) == 0) {
        unlink(path.c_str());
    }
    close(fd);
}

void RemoveStaleTemps(const std::string& path) {
    std::string folder = FolderOf(path);
    std::string name = BaseName(path);
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        return;
    }
    std::vector<std::string> stale;
    while (dirent* entry = readdir(dir)) {
        if (IsTempNameOf(entry->d_name, name)) {
            stale.push_back(folder + "/" + entry->d_name);
        }
    }
    closedir(dir);
    for (const std::string& temp : stale) {
        RemoveIfStale(temp);
    }
}

// A fresh temporary file beside path, locked for as long as it is open. A cleaner that took
// the name away before the lock was ours makes us try a new one.
int CreateLockedTemp(const std::string& path, std::vector<char>& temp) {
    const int kAttempts = 10;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string pattern = path + kTempInfix + kTempPattern;
        temp.assign(pattern.begin(), pattern.end());
        temp.push_back('\0');
        int fd = mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) {
            return -1;
        }
        struct stat mine, named;
        if (flock(fd, LOCK_EX) == 0 && fstat(fd, &mine) == 0 && lstat(temp.data(), &named) == 0 &&
            mine.st_ino == named.st_ino && mine.st_dev == named.st_dev) {
            return fd;
        }
        close(fd);
    }
    errno = EAGAIN;
    return -1;
}

}  // namespace

bool WriteFileAtomic(const std::string& path, const void* data, size_t size) {
    // A fresh name per write, created exclusively: a link planted at a known name is never
    // followed, and two programs writing the same file never share one temporary file.
    RemoveStaleTemps(path);
    std::vector<char> temp;
    int fd = CreateLockedTemp(path, temp);
    if (fd < 0) {
        return false;
    }
    const mode_t kFileMode = 0644;
    bool ok = fchmod(fd, kFileMode) == 0 && WriteAll(fd, data, size) && fsync(fd) == 0;
    int saved = errno;
    // Renamed while still open and locked, so no cleaner takes it for a dead writer's.
    if (ok && rename(temp.data(), path.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        unlink(temp.data());
    }
    if (close(fd) != 0 && ok) {
        // The data was synced before the rename; a failing close cannot lose it any more.
        saved = errno;
    }
    if (!ok) {
        errno = saved;
        return false;
    }
    // The new file is in place; a folder that cannot be synced does not undo that.
    SyncFolder(FolderOf(path));
    return true;
}

bool MoveFileOver(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace os
