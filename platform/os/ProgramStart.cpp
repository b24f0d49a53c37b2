// Starting a program and opening a document, as the shell does: no shell, no path search for programs.
#include "platform/os/ProgramStart.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

// Starts other programs by handing an argument list straight to posix_spawn, so spaces or quotes
// in a path need no escaping. The public functions check the path, build an argv and end in Spawn,
// which passes on this program's environment and does not wait for the child. A true result
// therefore says that the child was started, not that it succeeded.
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
    // Both calls return an error number instead of setting errno, hence the comparison with 0
    // below.
    int rc = searchPath ? posix_spawnp(&pid, file, nullptr, &attr, argv, environ)
                        : posix_spawn(&pid, file, nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    return rc == 0;
}

bool IsExecutableFile(const std::string& absolutePath) {
    struct stat st;
    if (absolutePath.empty() || absolutePath[0] != '/')
        return false;
    // The regular-file test matters because a folder can pass the X_OK check too.
    return stat(absolutePath.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           access(absolutePath.c_str(), X_OK) == 0;
}

// The terminal emulator's absolute path from PATH, or empty when none is installed.
std::string FindTerminal() {
    const char* path = getenv("PATH");
    std::string folders = path ? path : "";
    size_t start = 0;
    // Each pass takes one PATH entry: "/usr/bin:/bin" gives 0 to 8, then 9 to 13, and start = 14
    // ends the loop. Candidates from relative entries fail in IsExecutableFile.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        std::string candidate = folders.substr(start, end - start) + "/x-terminal-emulator";
        if (IsExecutableFile(candidate))
            return candidate;
        start = end + 1;
    }
    return std::string();
}

}  // namespace

bool StartConsoleProgram(const std::string& absolutePath, const std::vector<std::string>& args) {
    if (!IsExecutableFile(absolutePath))
        return false;
    std::vector<std::string> words;
    std::string terminal = FindTerminal();
    if (!terminal.empty()) {
        words.push_back(terminal);
        words.push_back("-e");
    }
    words.push_back(absolutePath);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into the strings held by words, so words must not change between here
    // and the Spawn call.
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    return Spawn(words[0].c_str(), argv.data(), false);
}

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
