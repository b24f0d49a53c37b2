// The game's log: printf-style lines into log.txt in the per-user data folder, in text
// mode ("\n" is stored as CR LF), flushed after every call so the log survives a crash. A line
// the log cannot take (no log open, a full disk) goes to standard error in UTF-8.
#pragma once

#include <string>

bool OpenLog(const std::string& path);
void CloseLog();
int LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
