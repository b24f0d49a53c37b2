// A model loaded from the content folder the build packs, read as the game reads it from the
// pack: the tests of the demo's generated models and blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/model/C3DModel.h"
#include "platform/os/FileSystem.h"

// The content folder's file for a path inside the pack.
inline std::string StagePath(const std::string& packPath) {
    std::string p = packPath;
    for (char& c : p) {
        if (c == '\\')
            c = '/';
    }
    return std::string(QM_GAME_DIR) + "/../content/QM_Pack/" + p;
}

// The model keeps its file image alive, as the pack's cache does.
struct StageModel {
    std::string image;
    std::unique_ptr<C3DModel> model;

    // False when the file is missing or the loader refuses it.
    bool Load(const char* packPath) {
        if (!os::ReadWholeFile(StagePath(packPath), image))
            return false;
        model.reset(new C3DModel);
        model->LoadImage(packPath, reinterpret_cast<const uint8_t*>(image.data()), image.size());
        return model->loaded == 1;
    }
};
