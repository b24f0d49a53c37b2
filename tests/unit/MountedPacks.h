// Packs mounted as the game's pack directory for one test: written from memory or opened from
// the build; unmounted (directory cleared, streams closed) by Unmount or at the end.
#pragma once

#include <string>
#include <vector>

#include "TempFolder.h"
#include "engine/PackFile.h"
#include "engine/PackWriter.h"
#include "platform/os/FileSystem.h"

class MountedPacks {
public:
    virtual ~MountedPacks() { Unmount(); }
    bool Mount(const PackWriter& writer) {
        std::string path = temp_.File("pack" + std::to_string(written_++) + ".dat");
        std::string image = writer.Image();
        return os::WriteFileAtomic(path, image.data(), image.size()) && MountFile(path);
    }
    bool MountFile(const std::string& path) {
        int s = OpenPackStream(path.c_str());
        if (s < 0)
            return false;
        streams_.push_back(s);
        return ReadPackDirectory(s, 1);
    }
    void Unmount() {
        ClearPackDirectory();
        for (int s : streams_) ClosePackStream(s);
        streams_.clear();
    }

private:
    TempFolder temp_;
    std::vector<int> streams_;
    int written_ = 0;
};
