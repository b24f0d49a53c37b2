// Version resource: an ELF section reader and the block's text format.
#include "platform/os/VersionResource.h"

#include <elf.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace os {

namespace {

// The program file is large; only its headers and the one section are read from it.
class ElfFile {
public:
    // A failed open or fstat leaves size_ at 0, so Read refuses every request for one byte or more
    // and callers need no separate check.
    explicit ElfFile(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)), size_(0) {
        struct stat st;
        if (fd_ >= 0 && fstat(fd_, &st) == 0)
            size_ = static_cast<uint64_t>(st.st_size);
    }
    virtual ~ElfFile() {
        if (fd_ >= 0)
            close(fd_);
    }

    uint64_t Size() const { return size_; }

    // Bytes [offset, offset + n) of the file; false when they are not all inside it.
    bool Read(uint64_t offset, void* out, uint64_t n) const {
        // Testing n against size_ - offset, once offset is known to lie within size_, avoids the
        // wrap-around that offset + n could suffer with huge values from a header.
        if (fd_ < 0 || offset > size_ || n > size_ - offset)
            return false;
        char* p = static_cast<char*>(out);
        // pread may deliver fewer bytes than asked, so the loop goes on until n is used up. An
        // interrupted call is retried; an early end of file fails the read.
        while (n > 0) {
            ssize_t got = pread(fd_, p, n, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            p += got;
            n -= static_cast<uint64_t>(got);
            offset += static_cast<uint64_t>(got);
        }
        return true;
    }

private:
    int fd_;
    uint64_t size_;
};

}  // namespace

bool ReadElfSection(const std::string& path, const std::string& name, std::string& out) {
    out.clear();
    ElfFile file(path);
    Elf64_Ehdr eh;
    if (file.Size() < sizeof eh || !file.Read(0, &eh, sizeof eh)) {
        return false;
    }
    if (memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_shentsize != sizeof(Elf64_Shdr)) {
        return false;
    }
    uint64_t tableBytes = static_cast<uint64_t>(eh.e_shnum) * sizeof(Elf64_Shdr);
    // The index test also rejects a table of zero entries, so headers[eh.e_shstrndx] below is in
    // range.
    if (eh.e_shoff == 0 || eh.e_shstrndx >= eh.e_shnum) {
        return false;
    }
    std::vector<Elf64_Shdr> headers(eh.e_shnum);
    if (!file.Read(eh.e_shoff, headers.data(), tableBytes)) {
        return false;
    }
    const Elf64_Shdr& names = headers[eh.e_shstrndx];
    // The size comes from the file itself, so it is bounded by the file's length before memory is
    // allocated for it.
    if (names.sh_size > file.Size()) {
        return false;
    }
    std::string nameTable(names.sh_size, '\0');
    if (!file.Read(names.sh_offset, &nameTable[0], names.sh_size)) {
        return false;
    }
    for (const Elf64_Shdr& sh : headers) {
        if (sh.sh_name >= names.sh_size) {
            continue;
        }
        const char* sectionName = nameTable.data() + sh.sh_name;
        size_t maxLen = names.sh_size - sh.sh_name;
        // strnlen bounds the scan to the rest of the name table, in case the last name lacks a
        // terminator.
        if (strnlen(sectionName, maxLen) == name.size() && name == sectionName) {
            // The first section with the name decides the result. A NOBITS section occupies no
            // bytes in the file, so there is nothing to read.
            if (sh.sh_type == SHT_NOBITS || sh.sh_size > file.Size()) {
                return false;
            }
            std::string section(sh.sh_size, '\0');
            if (!file.Read(sh.sh_offset, &section[0], sh.sh_size)) {
                return false;
            }
            out.swap(section);
            return true;
        }
    }
    return false;
}

VersionResource::VersionResource() {}

VersionResource::~VersionResource() {}

// When the section can't be read or is empty, the object keeps whatever an earlier load put there,
// because only LoadFromText clears it.
bool VersionResource::LoadFromFile(const std::string& path) {
    std::string block;
    if (!ReadElfSection(path, ".qmver", block) || block.empty()) {
        return false;
    }
    return LoadFromText(block);
}

bool VersionResource::LoadFromText(const std::string& text) {
    translations_.clear();
    values_.clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Anything from a NUL to the end of its line is dropped, so zero padding in the section
        // doesn't end up in a key or value.
        size_t nul = line.find('\0');
        if (nul != std::string::npos) {
            line.resize(nul);
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        std::string key = line.substr(0, eq);
        std::string value = line.substr(eq + 1);
        if (key == "Translation") {
            unsigned lang = 0, codePage = 0;
            // Both numbers are hexadecimal: "0409 04b0" gives the pair 0x0409, 0x04b0. A line
            // without two numbers adds no translation.
            if (sscanf(value.c_str(), "%x %x", &lang, &codePage) == 2) {
                translations_.emplace_back(static_cast<uint16_t>(lang), static_cast<uint16_t>(codePage));
            }
        } else {
            values_.emplace_back(key, value);
        }
    }
    // Values alone don't make a load succeed: GetString builds its paths from the translations and
    // would find nothing without one.
    return !translations_.empty();
}

// Compares without regard to case, and the first of several equal keys wins. A miss empties value.
bool VersionResource::Query(const std::string& path, std::string& value) const {
    for (const auto& kv : values_) {
        if (strcasecmp(kv.first.c_str(), path.c_str()) == 0) {
            value = kv.second;
            return true;
        }
    }
    value.clear();
    return false;
}

// Tries the translations in the order they were read. With 0x0409, 0x04b0 and "ProductName" the
// path is "\StringFileInfo\040904b0\ProductName"; Query ignores case, so a block written with
// "040904B0" matches too.
bool VersionResource::GetString(const std::string& key, std::string& value) const {
    value.clear();
    for (const auto& t : translations_) {
        char path[128];
        snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", t.first, t.second, key.c_str());
        if (Query(path, value)) {
            return true;
        }
    }
    return false;
}

}  // namespace os
