// Console output of `update`: its own texts are CP932 in the program and UTF-8 on the terminal.
#pragma once

// printf to standard output, flushed. The format (the program's own text) is converted from CP932
// to UTF-8; the arguments (file names, paths, server texts) are written as they are.
void PrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
