// libFuzzer target: a replaced pack. Any image is refused whole or mounted; every file it
// lists opens and reads line by line, in blocks and after seeks within its own bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzPack.h"
#include "engine/PackFile.h"
#include "engine/PackLineReader.h"

namespace {

const size_t kMaxFiles = 16;

void ReadLines(const char* name, int capacity) {
    PackFile* file = OpenPackFile(name);
    if (!file)
        return;
    std::vector<char> buffer(size_t(capacity) + 8);
    // A zero byte in the text stops a line without being consumed; callers stop there.
    const uint8_t* before = file->cursor;
    while (PackGets(file, buffer.data(), capacity) && file->cursor != before) before = file->cursor;
    ClosePackFile(file);
}

void ReadWithReader(const char* name) {
    PackFile* file = OpenPackFile(name);
    if (!file)
        return;
    PackLineReader reader(file, 64);
    std::string line;
    for (int i = 0; reader.Next(line) && i < 4096; ++i) {
    }
    PackSeek(file, 0, SEEK_SET);
    for (int i = 0; reader.NextRaw(line) && i < 4096; ++i) {
    }
    ClosePackFile(file);
}

void ReadBlocks(const char* name, const uint8_t* data, size_t size) {
    PackFile* file = OpenPackFile(name);
    if (!file)
        return;
    uint8_t block[97];
    // Seek targets taken from the input, inside and outside the file.
    for (size_t i = 0; i + 4 <= size && i < 64; i += 4) {
        long offset = long(int32_t(uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 |
                                   uint32_t(data[i + 2]) << 16 | uint32_t(data[i + 3]) << 24));
        PackSeek(file, offset, int(data[i] % 3));
        PackRead(block, 1 + data[i + 1] % 8, 1 + data[i + 2] % 12, file);
    }
    PackSeek(file, 0, SEEK_SET);
    while (PackRead(block, 1, sizeof block, file) > 0) {
    }
    ClosePackFile(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzPack pack;
    if (!pack.MountImage(data, size))
        return 0;
    std::vector<std::string> names;
    for (const auto& entry : PackDirectory) {
        if (names.size() >= kMaxFiles)
            break;
        names.push_back(entry.first);
    }
    for (const std::string& name : names) {
        ReadLines(name.c_str(), 3);
        ReadLines(name.c_str(), 256);
        ReadWithReader(name.c_str());
        ReadBlocks(name.c_str(), data, size);
    }
    RewindPackFileSearch();
    for (size_t i = 0; FindNextPackFile("", "txt") && i < kMaxFiles; ++i) {
    }
    if (!names.empty()) {
        RewindPackFileSearch();
        std::string folder = names[0].substr(0, names[0].find('\\') + 1);
        while (FindNextPackFile(folder.c_str(), "")) {
        }
    }
    return 0;
}
