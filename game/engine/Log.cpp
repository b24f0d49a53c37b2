// Log file. A stream of its own rather than standard error, which the system libraries
// (GL, audio, SDL) also write to.
#include "engine/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/os/TextCodec.h"

static FILE* gLogFile = nullptr;
static std::mutex gLogLock;

bool OpenLog(const std::string& path) {
    std::lock_guard<std::mutex> hold(gLogLock);
    if (gLogFile) {
        fclose(gLogFile);
    }
    gLogFile = fopen(path.c_str(), "ab");
    return gLogFile != nullptr;
}

void CloseLog() {
    std::lock_guard<std::mutex> hold(gLogLock);
    if (gLogFile) {
        fclose(gLogFile);
        gLogFile = nullptr;
    }
}

int LogPrintf(const char* format, ...) {
    char small[1024];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        return 0;
    }
    std::vector<char> large;
    const char* text = small;
    if (static_cast<size_t>(n) >= sizeof small) {
        large.resize(static_cast<size_t>(n) + 1);
        va_start(args, format);
        vsnprintf(large.data(), large.size(), format, args);
        va_end(args);
        text = large.data();
    }
    std::string out;
    out.reserve(static_cast<size_t>(n) + 16);
    for (int i = 0; i < n; ++i) {
        if (text[i] == '\n') {
            out += '\r';
        }
        out += text[i];
    }
    std::lock_guard<std::mutex> hold(gLogLock);
    if (gLogFile) {
        bool written = fwrite(out.data(), 1, out.size(), gLogFile) == out.size();
        if (fflush(gLogFile) == 0 && written) {
            return 0;
        }
        // A full disk (or a lost log file): the line goes to the terminal instead.
        clearerr(gLogFile);
    }
    std::string terminal = os::Cp932ToUtf8(out);
    fwrite(terminal.data(), 1, terminal.size(), stderr);
    fflush(stderr);
    return 0;
}
