/*
 * Keeps one file in a folder made by mkdtemp, rewritten by each Write and removed by the
 * destructor.
 */
#include "FuzzTempFile.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

FuzzTempFile::FuzzTempFile(const char* name) {
    char pattern[] = "/tmp/qm_fuzz_XXXXXX";
    const char* made = mkdtemp(pattern);
    folder_ = made ? made : "/tmp";
    path_ = folder_ + "/" + name;
}

FuzzTempFile::~FuzzTempFile() {
    // The file goes first, as rmdir removes only empty folders.
    unlink(path_.c_str());
    rmdir(folder_.c_str());
}

bool FuzzTempFile::Write(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path_.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}
