// Console output of `update`: its own texts are CP932 in the program and UTF-8 on the terminal.
#include "ConsoleText.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/os/TextCodec.h"

void PrintConsole(const char* format, ...) {
    std::string utf8 = os::Cp932ToUtf8(format);
    va_list args;
    va_start(args, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::vfprintf(stdout, utf8.c_str(), args);
#pragma GCC diagnostic pop
    va_end(args);
    std::fflush(stdout);
}
