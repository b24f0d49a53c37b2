// Pack directory and packed-file reading.
#include "engine/PackFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/Log.h"
#include "platform/os/AsciiText.h"
#include "platform/os/ByteReader.h"

// Merges the directories of the packs into one table and serves files from it. ReadPackDirectory
// checks a pack, adds its entries to PackDirectory and rebuilds gPackIndex, through which
// OpenPackFile and ReadPackFileHead look up names. Entries keep the pack's descriptor, so the
// stream has to stay open as long as files are opened from it. PackGets, PackRead and PackSeek
// work on the copy in memory by moving its cursor. Reading or clearing a directory changes the
// shared tables without a lock, so neither may overlap with threads that open files.
std::map<std::string, PackEntry> PackDirectory;

// Starts at the end, so FindNextPackFile returns null until RewindPackFileSearch has been called.
static std::map<std::string, PackEntry>::const_iterator gPackSearchCursor = PackDirectory.end();
// Stored name → its entry in PackDirectory, for opening by name in constant time.
static std::unordered_map<std::string, const std::pair<const std::string, PackEntry>*> gPackIndex;

int OpenPackStream(const char* path) {
    return open(path, O_RDONLY | O_CLOEXEC);
}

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
        // Zero means the file ended before size bytes were read, which fails like an error; a
        // short count just goes round again for the rest.
        if (n <= 0) {
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

namespace {

// A page: reading the directory takes at most this much of the file data behind it.
const size_t kDirectoryBlock = 4 * 1024;
// A name with its terminator, then offset and size.
const size_t kMaxEntryBytes = kPackNameMax + 1 + 8;
const size_t kMinEntryBytes = 1 + 8;

// The part of a pack's directory read so far: blocks are read from the stream as the entries
// are walked, so the file data after the directory stays on disk.
class DirectoryWindow {
public:
    DirectoryWindow(int stream, int64_t fileSize) : stream_(stream), fileSize_(fileSize), start_(0) {}

    // The bytes from pos on: at least kMaxEntryBytes of them unless the file ends first.
    bool At(int64_t pos, os::ByteReader& out) {
        int64_t need = std::min<int64_t>(static_cast<int64_t>(kMaxEntryBytes), fileSize_ - pos);
        // Refills unless all the wanted bytes are in the window. With a 4096-byte block read from
        // 0, an entry at 4000 may need up to 4000 + 268, so a new block is read from 4000 and no
        // entry is split between blocks.
        if (pos < start_ || pos + need > start_ + static_cast<int64_t>(bytes_.size())) {
            int64_t n = std::min<int64_t>(static_cast<int64_t>(kDirectoryBlock), fileSize_ - pos);
            bytes_.resize(static_cast<size_t>(n));
            start_ = pos;
            if (!ReadAt(stream_, pos, bytes_.data(), bytes_.size())) {
                bytes_.clear();
                return false;
            }
        }
        size_t skip = static_cast<size_t>(pos - start_);
        // The reader is built over bytes_, which the next refill overwrites, so callers copy what
        // they keep before calling At again.
        out = os::ByteReader(bytes_.data() + skip, bytes_.size() - skip);
        return true;
    }

private:
    int stream_;
    int64_t fileSize_;
    int64_t start_;
    std::vector<uint8_t> bytes_;
};

}  // namespace

// The index points at the map's own nodes, which std::map never moves when entries are added.
// Clearing the map would leave the pointers dangling, so ClearPackDirectory empties both.
static void RebuildPackIndex() {
    gPackIndex.clear();
    gPackIndex.reserve(PackDirectory.size());
    for (const auto& e : PackDirectory) {
        gPackIndex.emplace(e.first, &e);
    }
}

bool ReadPackDirectory(int stream, int32_t source) {
    struct stat st;
    if (stream < 0 || fstat(stream, &st) != 0) {
        return false;
    }
    const int64_t fileSize = static_cast<int64_t>(st.st_size);
    DirectoryWindow window(stream, fileSize);
    os::ByteReader in(nullptr, 0);
    if (!window.At(0, in) || in.Left() < 4) {
        LogPrintf("Pack %d: directory cannot be read\n", source);
        return false;
    }
    const int32_t count = in.I32();
    // Bounds the count before the loop relies on it: in a file of 100 bytes at most (100 - 4) / 9
    // = 10 entries fit.
    if (count > 0 && static_cast<uint64_t>(count) > static_cast<uint64_t>(fileSize - 4) / kMinEntryBytes) {
        LogPrintf("Pack %d: directory counts more entries than the file holds\n", source);
        return false;
    }
    int64_t pos = 4;
    std::vector<std::pair<std::string, PackEntry>> entries;
    for (int32_t i = 0; i < count; ++i) {
        if (!window.At(pos, in)) {
            LogPrintf("Pack %d: directory cannot be read\n", source);
            return false;
        }
        const size_t nameLen = strnlen(reinterpret_cast<const char*>(in.Data()), in.Left());
        // strnlen stops at the end of the window, so a result equal to Left means that no
        // terminator was found.
        if (nameLen == in.Left()) {
            LogPrintf("Pack %d: entry %d has no terminated name\n", source, i);
            return false;
        }
        if (nameLen > static_cast<size_t>(kPackNameMax) || in.Left() - nameLen - 1 < 8) {
            LogPrintf("Pack %d: entry %d is malformed\n", source, i);
            return false;
        }
        std::string name(reinterpret_cast<const char*>(in.Take(nameLen + 1)), nameLen);
        int32_t offset = in.I32();
        int32_t size = in.I32();
        // The reader began at this entry, so Pos is the entry's own length: name, terminator and 8
        // bytes.
        pos += static_cast<int64_t>(in.Pos());
        // The sum is taken in 64 bits, as two large 32-bit values would overflow and could slip
        // past the comparison.
        if (offset < 0 || size < 0 || static_cast<int64_t>(offset) + size > fileSize) {
            LogPrintf("Pack %d: entry %s lies outside the file\n", source, name.c_str());
            return false;
        }
        entries.push_back({name, PackEntry{source, stream, offset, size}});
    }
    // Entries are inserted only once the whole directory has passed, so a refused pack leaves the
    // tables as they were.
    for (const auto& e : entries) {
        PackDirectory.insert(e);
    }
    RebuildPackIndex();
    gPackSearchCursor = PackDirectory.end();
    return true;
}

void ClearPackDirectory() {
    PackDirectory.clear();
    gPackIndex.clear();
    gPackSearchCursor = PackDirectory.end();
}

std::string PackStoredName(const char* name) {
    std::string stored(name, strnlen(name, kPackNameMax));
    os::AsciiUpper(stored);
    return stored;
}

PackFile* OpenPackFile(const char* name) {
    if (!name) {
        return nullptr;
    }
    auto found = gPackIndex.find(PackStoredName(name));
    if (found == gPackIndex.end()) {
        return nullptr;
    }
    const auto* it = found->second;
    const PackEntry& e = it->second;
    uint8_t* data = new uint8_t[static_cast<size_t>(e.size) + 4];
    if (!ReadAt(e.file, e.offset, data, static_cast<size_t>(e.size))) {
        LogPrintf("%s: short read from the pack\n", it->first.c_str());
        delete[] data;
        return nullptr;
    }
    // The four extra bytes are not counted in size, so PackGets and PackRead stop before them.
    memset(data + e.size, 0, 4);
    PackFile* file = new PackFile;
    file->data = data;
    file->cursor = data;
    file->size = static_cast<uint32_t>(e.size);
    return file;
}

bool ReadPackFileHead(const char* name, void* out, size_t capacity, size_t& read, uint32_t& size) {
    read = 0;
    size = 0;
    if (!name) {
        return false;
    }
    auto found = gPackIndex.find(PackStoredName(name));
    if (found == gPackIndex.end()) {
        return false;
    }
    const PackEntry& e = found->second->second;
    size_t wanted = static_cast<size_t>(e.size) < capacity ? static_cast<size_t>(e.size) : capacity;
    // On failure read and size stay 0, though out may already hold some of the bytes.
    if (!ReadAt(e.file, e.offset, out, wanted)) {
        return false;
    }
    read = wanted;
    size = static_cast<uint32_t>(e.size);
    return true;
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
    // A round can store two bytes and the terminator still has to fit. With a capacity of 10 the
    // last round starts at stored = 7 at most, a pair brings it to 9, and the zero goes to index
    // 9.
    while (stored < capacity - 2 && file->cursor < end) {
        uint8_t c = *file->cursor;
        // The cursor stays on the zero, so a call that starts there returns an empty string, not
        // null; PackLineReader recognises this by the unmoved cursor.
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
        // The second byte of a pair is copied without being examined, so a value that looks like a
        // line feed cannot end the line. A high byte at the very end has no partner and is copied
        // alone below.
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
    // Only whole elements are read: with 10 bytes left and an element size of 4, n is 2 and the
    // last 2 bytes stay unread. Dividing also avoids an overflow in count * elementSize.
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
        case 0:
            target = offset;
            break;
        case 1:
            target = (file->cursor - file->data) + static_cast<int64_t>(offset);
            break;
        case 2:
            target = static_cast<int64_t>(file->size) + offset;
            break;
        default:
            return -1;
    }
    if (target < 0) {
        file->cursor = file->data;
        return -1;
    }
    // Targets outside the data are clamped. In a file of 100 bytes, offset 150 from the start
    // leaves the cursor at 100 and succeeds, while offset 10 from the end also stops at 100 but
    // returns -1.
    if (target > static_cast<int64_t>(file->size)) {
        file->cursor = file->data + file->size;
        return origin == 2 ? -1 : 0;
    }
    file->cursor = file->data + target;
    return 0;
}

// Each call goes on from the one shared cursor, so a listing begins with RewindPackFileSearch and
// two listings cannot be interleaved. The returned pointer is the map key's own text and is valid
// until the directory is cleared.
const char* FindNextPackFile(const char* folder, const char* extension) {
    std::string upperFolder = PackStoredName(folder ? folder : "");
    std::string upperExt = PackStoredName(extension ? extension : "");
    // A folder that begins with a backslash counts as no folder and matches every name.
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
        // The cursor moves on before the return, or the next call would find the same name again.
        ++gPackSearchCursor;
        return found;
    }
    return nullptr;
}

void RewindPackFileSearch() {
    gPackSearchCursor = PackDirectory.begin();
}
