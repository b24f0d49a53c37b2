// What the benchmarks that draw or load demo content share: the build folder, the submitting
// thread's CPU time, the demo models and the game's graphics over the software renderer.
#pragma once

#include <time.h>

#include <cstdint>
#include <string>

#include "engine/App.h"
#include "engine/PackFile.h"
#include "engine/graphics/Graphics.h"
#include "engine/model/C3DModel.h"
#include "engine/model/ModelContext.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Sprite.h"
#include "platform/gpu/Texture.h"
#include "platform/os/FileSystem.h"
#include "platform/os/OsWindow.h"

namespace bench {

// The build folder: the benchmarks live in its bench/ folder.
inline std::string BuildFolder() {
    return os::FolderOf(os::FolderOf(os::ProgramPath()));
}

// The calling thread's CPU time in milliseconds: the figures stay meaningful on a loaded
// machine, where wall time also counts the other programs' turns.
inline double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// A model of the built content folder, or null when it does not load.
inline C3DModel* LoadModel(const std::string& build, const char* file, const char* packName) {
    std::string image;
    if (!os::ReadWholeFile(build + "/content/QM_Pack/" + file, image))
        return nullptr;
    C3DModel* model = new C3DModel;
    model->LoadImage(packName, reinterpret_cast<const uint8_t*>(image.data()), image.size());
    if (!model->loaded) {
        delete model;
        return nullptr;
    }
    return model;
}

// The game's graphics for gApp->config (made here unless gApp->graphics exists) over a software
// device in a new window of the given size, as the game starts them: sprite, targets and
// states, then the build's packs; with effects also the shaders and the white texture the
// meshes fall back on. Empty on success, else what is missing.
inline std::string StartGraphics(os::OsWindow& window, int width, int height, bool effects) {
    if (!gApp->graphics)
        gApp->graphics = new Graphics;
    Graphics* g = gApp->graphics;
    g->config = gApp->config;
    SetModelContext(gApp->config, g);
    if (!os::OsWindow::InitVideo() || !window.Create("bench", 0, 0, width, height))
        return "no window (run under Xvfb)";
    g->device = new gpu::Device;
    if (!g->device->Create(window.NativeHandle(), gpu::Device::kSoftware))
        return "no device";
    g->sprite = new gpu::Sprite(g->device);
    g->CreateTargets();
    g->SetDefaultStates();
    g->ready = 1;
    int stream = OpenPackStream((BuildFolder() + "/game/QM_Pack.dat").c_str());
    if (stream < 0 || !ReadPackDirectory(stream, 1))
        return "build the packs target first (no QM_Pack.dat)";
    if (!effects)
        return "";
    g->CreateShaders();
    gpu::Texture* white = new gpu::Texture(1, 1, gpu::TextureFormat::A8R8G8B8, false);
    *reinterpret_cast<uint32_t*>(white->Pixels()) = 0xffffffffu;
    white->Changed();
    gApp->texWhite = g->whiteTexture = white;
    return "";
}

}  // namespace bench
