// Line reader over packed text files.
#include "engine/PackLineReader.h"

#include <vector>

// Hands out a packed text line by line, with PackGets moving the cursor of a PackFile that the
// caller owns and must keep open while reading.
PackLineReader::PackLineReader(PackFile* file, int capacity)
    : file_(file), capacity_(capacity < 3 ? 3 : capacity) {}

PackLineReader::~PackLineReader() {}

bool PackLineReader::NextRaw(std::string& line) {
    line.clear();
    if (!file_) {
        return false;
    }
    std::vector<char> buffer(static_cast<size_t>(capacity_));
    const uint8_t* before = file_->cursor;
    if (!PackGets(file_, buffer.data(), capacity_) || file_->cursor == before) {
        return false;
    }
    line = buffer.data();
    return true;
}

bool PackLineReader::Next(std::string& line) {
    if (!NextRaw(line)) {
        return false;
    }
    // A line cut at the capacity has no line feed; its rest comes as the next line.
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    return true;
}
