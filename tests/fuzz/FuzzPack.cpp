/*
 * Builds a pack in a memory file and registers its directory with the pack reader. MountFile wraps
 * one file into an image for MountImage, and each mount first drops the previous one.
 */
#include "FuzzPack.h"

#include <sys/mman.h>
#include <unistd.h>

#include "engine/PackFile.h"
#include "engine/PackWriter.h"

FuzzPack::FuzzPack() : stream_(-1) {}

FuzzPack::~FuzzPack() {
    Unmount();
}

bool FuzzPack::MountImage(const uint8_t* data, size_t size) {
    Unmount();
    stream_ = memfd_create("fuzz-pack", MFD_CLOEXEC);
    if (stream_ < 0)
        return false;
    size_t done = 0;
    while (done < size) {
        // write may take only part of the data, so the loop continues from done; an error leaves
        // done short and fails the mount.
        ssize_t n = write(stream_, data + done, size - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    if (done != size || !ReadPackDirectory(stream_, 1)) {
        Unmount();
        return false;
    }
    return true;
}

bool FuzzPack::MountFile(const std::string& name, const uint8_t* data, size_t size) {
    PackWriter writer;
    writer.Add(name, std::string(reinterpret_cast<const char*>(data), size));
    std::string image = writer.Image();
    return MountImage(reinterpret_cast<const uint8_t*>(image.data()), image.size());
}

void FuzzPack::Unmount() {
    // Cleared before the descriptor its entries rely on is closed.
    ClearPackDirectory();
    if (stream_ >= 0)
        close(stream_);
    stream_ = -1;
}
