// File-system services the game needs from the OS: folders, the program's own path,
// existence tests, moves and writes that never leave a half-written file behind.
#pragma once

#include <cstddef>
#include <string>

namespace os {

// "$XDG_DATA_HOME" or "~/.local/share": the folder that stands for the application-data folder.
std::string ApplicationDataFolder();

// The per-user data folder of the game: ApplicationDataFolder() + "/Tessivar/Quellmoor".
// The game, the save routines, the title's file test and the settings program all call this.
std::string UserDataFolder();

// Creates every missing level of path; an existing folder is no error.
bool CreateFolders(const std::string& path);

// Full path of the running program file.
std::string ProgramPath();
// Folder part of a path, without the trailing separator.
std::string FolderOf(const std::string& path);
bool SetWorkingFolder(const std::string& path);

bool FileExists(const std::string& path);

// A ceiling for callers that read files of no fixed kind (tools, tests); every file of the
// programs passes a limit fitting its own kind.
const size_t kReadWholeFileAnySize = size_t(1) << 30;

// Reads a regular file of at most maxBytes whole. False otherwise, with errno ENOENT for a
// missing file, EINVAL for a file that is not a regular one (a device, a pipe, a folder) and
// EFBIG for a larger one; nothing beyond maxBytes is ever read into memory.
bool ReadWholeFile(const std::string& path, std::string& out, size_t maxBytes = kReadWholeFileAnySize);

// Writes data to a temporary file of a fresh name beside path, flushes it to disk, renames it
// over path and syncs the folder. On failure the old file stays as it was, false is returned
// and errno tells why (ENOSPC for a full disk). Temporary files of path left by an earlier
// write that died (a killed program) are removed first.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size);

// Flushes the folder itself, so the renames made in it survive a crash of the system.
bool SyncFolder(const std::string& folder);

// Renames over an existing target (never deletes it first).
bool MoveFileOver(const std::string& from, const std::string& to);

}  // namespace os
