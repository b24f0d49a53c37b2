// Pack writer beside the reader.
#include "engine/PackWriter.h"

#include <cstdio>

#include "engine/PackFile.h"

// Collects files in a map keyed by stored name and lays them out as one pack image, which Write
// puts on disk. Names are upper-cased on the way in, so two that differ only in ASCII letter case
// collide and the second is refused. Image walks the map twice, and its fixed order keeps
// directory and data in step.
PackWriter::PackWriter() {}

PackWriter::~PackWriter() {}

bool PackWriter::Add(const std::string& name, const std::string& data) {
    if (name.empty() || name.size() > static_cast<size_t>(kPackNameMax) ||
        name.find('\0') != std::string::npos) {
        return false;
    }
    return files_.emplace(PackStoredName(name.c_str()), data).second;
}

bool PackWriter::Contains(const std::string& name) const {
    return files_.count(PackStoredName(name.c_str())) != 0;
}

static void PutLe32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

std::string PackWriter::Image() const {
    size_t directorySize = 4;
    for (const auto& f : files_) {
        directorySize += f.first.size() + 1 + 8;
    }
    std::string out;
    PutLe32(out, static_cast<uint32_t>(files_.size()));
    // Data begins right after the directory: a single file A.TXT gets offset 4 + 5 + 1 + 8 = 18.
    size_t offset = directorySize;
    for (const auto& f : files_) {
        out += f.first;
        out += '\0';
        PutLe32(out, static_cast<uint32_t>(offset));
        PutLe32(out, static_cast<uint32_t>(f.second.size()));
        offset += f.second.size();
    }
    for (const auto& f : files_) {
        out += f.second;
    }
    return out;
}

bool PackWriter::Write(const std::string& path) const {
    std::string image = Image();
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        return false;
    }
    bool ok = fwrite(image.data(), 1, image.size(), f) == image.size();
    // fclose stands first so that it runs even after a short write; its flush can fail too.
    ok = fclose(f) == 0 && ok;
    return ok;
}
