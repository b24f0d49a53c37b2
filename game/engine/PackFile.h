// Pack files: every data file of the game lives in QM_Pack.dat or QM_Pack2.dat, whose
// directories are read once at start into PackDirectory. A packed file is opened whole
// into memory and read with buffered-file-like calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

const int kPackNameMax = 259;  // bytes of a stored name before its NUL

struct PackEntry {
    int32_t source;  // 2 for QM_Pack2.dat, 1 for QM_Pack.dat
    int file;        // the pack's open stream
    int32_t offset;
    int32_t size;
};

// Stored name → entry, in unsigned byte order; the first pack read wins a name.
extern std::map<std::string, PackEntry> PackDirectory;

struct PackFile {
    uint8_t* data;    // the whole file, followed by four zero bytes
    uint8_t* cursor;  // data <= cursor <= data + size
    uint32_t size;
};

// Opens a pack file's stream for reading; -1 when it cannot be opened.
int OpenPackStream(const char* path);
void ClosePackStream(int stream);
// Reads a pack's directory into PackDirectory. A malformed directory (offsets or sizes
// outside the file, a count larger than the file holds, a name without terminator or over
// kPackNameMax bytes) is logged and refused whole: nothing is inserted, false.
bool ReadPackDirectory(int stream, int32_t source);
void ClearPackDirectory();

// The name as stored: ASCII letters a-z upper-cased, at most kPackNameMax bytes.
std::string PackStoredName(const char* name);

PackFile* OpenPackFile(const char* name);
// A packed file's first bytes (at most capacity; read says how many) and its whole size,
// without reading the rest: for a caller that checks a file now and reads it later. False
// when the name is in neither pack or the read fails.
bool ReadPackFileHead(const char* name, void* out, size_t capacity, size_t& read, uint32_t& size);
int ClosePackFile(PackFile* file);
// One line: ends after a line feed (stored), before a zero byte (not consumed), at the end
// of the data or when capacity - 2 bytes are stored; carriage returns are dropped and a byte
// of 0x80 or more is copied with the byte after it. Null at the end, and for a capacity
// under 3, which could never make progress.
char* PackGets(PackFile* file, char* buffer, int capacity);
size_t PackRead(void* destination, size_t elementSize, size_t count, PackFile* file);
int PackSeek(PackFile* file, long offset, int origin);

// Lists stored names under folder (a prefix; empty for any) with the extension after the
// last '.'; null when no entry is left.
const char* FindNextPackFile(const char* folder, const char* extension);
void RewindPackFileSearch();
