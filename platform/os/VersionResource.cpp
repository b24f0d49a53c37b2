// Version resource: an ELF section reader and the block's text format.
#include "platform/os/VersionResource.h"

#include <elf.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/FileSystem.h"

namespace os {

bool ReadElfSection(const std::string& path, const std::string& name, std::string& out) {
    out.clear();
    std::string file;
    if (!ReadWholeFile(path, file) || file.size() < sizeof(Elf64_Ehdr)) {
        return false;
    }
    Elf64_Ehdr eh;
    memcpy(&eh, file.data(), sizeof eh);
    if (memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_shentsize != sizeof(Elf64_Shdr)) {
        return false;
    }
    uint64_t tableEnd = eh.e_shoff + static_cast<uint64_t>(eh.e_shnum) * sizeof(Elf64_Shdr);
    if (eh.e_shoff == 0 || tableEnd > file.size() || eh.e_shstrndx >= eh.e_shnum) {
        return false;
    }
    auto header = [&](unsigned i) {
        Elf64_Shdr sh;
        memcpy(&sh, file.data() + eh.e_shoff + i * sizeof(Elf64_Shdr), sizeof sh);
        return sh;
    };
    Elf64_Shdr names = header(eh.e_shstrndx);
    if (names.sh_offset + names.sh_size > file.size()) {
        return false;
    }
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh = header(i);
        if (sh.sh_name >= names.sh_size) {
            continue;
        }
        const char* sectionName = file.data() + names.sh_offset + sh.sh_name;
        size_t maxLen = names.sh_size - sh.sh_name;
        if (strnlen(sectionName, maxLen) == name.size() && name == sectionName) {
            if (sh.sh_type == SHT_NOBITS || sh.sh_offset + sh.sh_size > file.size()) {
                return false;
            }
            out.assign(file.data() + sh.sh_offset, sh.sh_size);
            return true;
        }
    }
    return false;
}

VersionResource::VersionResource() {}

VersionResource::~VersionResource() {}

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
            if (sscanf(value.c_str(), "%x %x", &lang, &codePage) == 2) {
                translations_.emplace_back(static_cast<uint16_t>(lang), static_cast<uint16_t>(codePage));
            }
        } else {
            values_.emplace_back(key, value);
        }
    }
    return !translations_.empty();
}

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
