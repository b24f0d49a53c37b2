// Pack directory and packed-file reading.
#include "engine/PackFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/Log.h"

std::map<std::string, PackEntry> PackDirectory;

static std::map<std::string, PackEntry>::const_iterator gPackSearchCursor = PackDirectory.end();

int OpenPackStream(const char* path) { return open(path, O_RDONLY | O_CLOEXEC); }

void ClosePackStream(int stream) {
    if (stream >= 0) {
        close(stream);
    }
}

// pread positions and reads in one call, so loader threads can share a pack stream.
static bool ReadAt(int stream, int64_t offset, void* out, size_t size) {
    char* p = static_cast<char*>(out);
    while (size > 0) {
        ssize_t n = pread(stream, p, size, offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

static int32_t Le32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

bool ReadPackDirectory(int stream, int32_t source) {
    struct stat st;
    if (stream < 0 || fstat(stream, &st) != 0) {
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    if (!ReadAt(stream, 0, bytes.data(), bytes.size()) || bytes.size() < 4) {
        LogPrintf("Pack %d: directory cannot be read\n", source);
        return false;
    }
    const int64_t fileSize = static_cast<int64_t>(bytes.size());
    int32_t count = Le32(bytes.data());
    size_t pos = 4;
    std::vector<std::pair<std::string, PackEntry>> entries;
    for (int32_t i = 0; i < count; ++i) {
        const void* nul = memchr(bytes.data() + pos, 0, bytes.size() - pos);
        if (!nul) {
            LogPrintf("Pack %d: entry %d has no terminated name\n", source, i);
            return false;
        }
        size_t nameLen = static_cast<const uint8_t*>(nul) - (bytes.data() + pos);
        if (nameLen > static_cast<size_t>(kPackNameMax) || bytes.size() - pos - nameLen - 1 < 8) {
            LogPrintf("Pack %d: entry %d is malformed\n", source, i);
            return false;
        }
        std::string name(reinterpret_cast<const char*>(bytes.data() + pos), nameLen);
        pos += nameLen + 1;
        int32_t offset = Le32(bytes.data() + pos);
        int32_t size = Le32(bytes.data() + pos + 4);
        pos += 8;
        if (offset < 0 || size < 0 || static_cast<int64_t>(offset) + size > fileSize) {
            LogPrintf("Pack %d: entry %s lies outside the file\n", source, name.c_str());
            return false;
        }
        entries.push_back({name, PackEntry{source, stream, offset, size}});
    }
    for (const auto& e : entries) {
        PackDirectory.insert(e);
    }
    gPackSearchCursor = PackDirectory.end();
    return true;
}

void ClearPackDirectory() {
    PackDirectory.clear();
    gPackSearchCursor = PackDirectory.end();
}

std::string PackStoredName(const char* name) {
    std::string stored(name, strnlen(name, kPackNameMax));
    for (char& c : stored) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return stored;
}

PackFile* OpenPackFile(const char* name) {
    if (!name) {
        return nullptr;
    }
    auto it = PackDirectory.find(PackStoredName(name));
    if (it == PackDirectory.end()) {
        return nullptr;
    }
    const PackEntry& e = it->second;
    uint8_t* data = new uint8_t[static_cast<size_t>(e.size) + 4];
    if (!ReadAt(e.file, e.offset, data, static_cast<size_t>(e.size))) {
        LogPrintf("%s: short read from the pack\n", it->first.c_str());
        delete[] data;
        return nullptr;
    }
    memset(data + e.size, 0, 4);
    PackFile* file = new PackFile;
    file->data = data;
    file->cursor = data;
    file->size = static_cast<uint32_t>(e.size);
    return file;
}

int ClosePackFile(PackFile* file) {
    if (file) {
        delete[] file->data;
        delete file;
    }
    return 0;
}

char* PackGets(PackFile* file, char* buffer, int capacity) {
    if (!file || !buffer || capacity < 3) {
        return nullptr;
    }
    const uint8_t* end = file->data + file->size;
    if (file->cursor >= end) {
        return nullptr;
    }
    int stored = 0;
    while (stored < capacity - 2 && file->cursor < end) {
        uint8_t c = *file->cursor;
        if (c == 0) {
            break;
        }
        if (c == '\r') {
            ++file->cursor;
            continue;
        }
        if (c == '\n') {
            buffer[stored++] = '\n';
            ++file->cursor;
            break;
        }
        if (c >= 0x80 && file->cursor + 1 < end) {
            buffer[stored++] = static_cast<char>(c);
            buffer[stored++] = static_cast<char>(file->cursor[1]);
            file->cursor += 2;
            continue;
        }
        buffer[stored++] = static_cast<char>(c);
        ++file->cursor;
    }
    buffer[stored] = 0;
    return buffer;
}

size_t PackRead(void* destination, size_t elementSize, size_t count, PackFile* file) {
    if (!file || elementSize == 0) {
        return 0;
    }
    size_t left = static_cast<size_t>(file->data + file->size - file->cursor);
    size_t n = left / elementSize;
    if (count < n) {
        n = count;
    }
    memcpy(destination, file->cursor, n * elementSize);
    file->cursor += n * elementSize;
    return n;
}

int PackSeek(PackFile* file, long offset, int origin) {
    if (!file) {
        return -1;
    }
    int64_t target;
    switch (origin) {
        case 0: target = offset; break;
        case 1: target = (file->cursor - file->data) + static_cast<int64_t>(offset); break;
        case 2: target = static_cast<int64_t>(file->size) + offset; break;
        default: return -1;
    }
    if (target < 0) {
        file->cursor = file->data;
        return -1;
    }
    if (target > static_cast<int64_t>(file->size)) {
        file->cursor = file->data + file->size;
        return origin == 2 ? -1 : 0;
    }
    file->cursor = file->data + target;
    return 0;
}

const char* FindNextPackFile(const char* folder, const char* extension) {
    std::string upperFolder = PackStoredName(folder ? folder : "");
    std::string upperExt = PackStoredName(extension ? extension : "");
    bool anyFolder = upperFolder.empty() || upperFolder[0] == '\\';
    for (; gPackSearchCursor != PackDirectory.end(); ++gPackSearchCursor) {
        const std::string& name = gPackSearchCursor->first;
        if (!anyFolder && name.compare(0, upperFolder.size(), upperFolder) != 0) {
            continue;
        }
        size_t dot = name.rfind('.');
        if (dot == std::string::npos || name.compare(dot + 1, std::string::npos, upperExt) != 0) {
            continue;
        }
        const char* found = name.c_str();
        ++gPackSearchCursor;
        return found;
    }
    return nullptr;
}

void RewindPackFileSearch() { gPackSearchCursor = PackDirectory.begin(); }
