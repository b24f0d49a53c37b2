// Mounts fuzz input as the game's pack directory without touching the disk: the pack image
// goes into an anonymous memory file whose descriptor the pack reader uses like an opened pack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class FuzzPack {
public:
    FuzzPack();
    virtual ~FuzzPack();

    // Reads image as pack 1; false when the directory is refused (nothing mounted).
    bool MountImage(const uint8_t* data, size_t size);
    // A pack holding one file under name.
    bool MountFile(const std::string& name, const uint8_t* data, size_t size);
    void Unmount();

private:
    int stream_;
};
