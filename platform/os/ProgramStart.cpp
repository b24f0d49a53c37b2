// Starting a program and opening a document, as the shell does: no shell, no path search for programs.
#include "ProgramStart.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace os {

namespace {

bool Spawn(const char* file, char* const argv[], bool searchPath) {
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0)
        return false;
    // A session of its own: the started program outlives a terminal that closes with its starter.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    int rc = searchPath ? posix_spawnp(&pid, file, nullptr, &attr, argv, environ)
                        : posix_spawn(&pid, file, nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    return rc == 0;
}

}  // namespace

bool StartProgram(const std::string& absolutePath) {
    struct stat st;
    if (absolutePath.empty() || absolutePath[0] != '/')
        return false;
    if (stat(absolutePath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        access(absolutePath.c_str(), X_OK) != 0)
        return false;
    char* argv[] = {const_cast<char*>(absolutePath.c_str()), nullptr};
    return Spawn(absolutePath.c_str(), argv, false);
}

bool OpenDocument(const std::string& absolutePath) {
    if (absolutePath.empty() || absolutePath[0] != '/')
        return false;
    char opener[] = "xdg-open";
    char* argv[] = {opener, const_cast<char*>(absolutePath.c_str()), nullptr};
    return Spawn(opener, argv, true);
}

}  // namespace os
