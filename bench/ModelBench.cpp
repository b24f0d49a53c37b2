// Loading and skinning the demo heroine (as the generator writes her) on the CPU.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/model/C3DModel.h"
#include "platform/os/FileSystem.h"

namespace {

// The generated model beside the build's programs: <build>/content/QM_Pack/...
const std::string& HeroineImage() {
    static std::string image;
    if (image.empty()) {
        std::string build = os::FolderOf(os::FolderOf(os::ProgramPath()));
        os::ReadWholeFile(build + "/content/QM_Pack/Agent/Serka/Player.m3d", image);
    }
    return image;
}

C3DModel* LoadHeroine() {
    const std::string& image = HeroineImage();
    C3DModel* model = new C3DModel;
    model->LoadImage("Agent\\Serka\\Player.m3d", reinterpret_cast<const uint8_t*>(image.data()),
                     image.size());
    return model;
}

void LoadModel(benchmark::State& state) {
    if (HeroineImage().empty()) {
        state.SkipWithError("build the packs target first (no generated heroine)");
        return;
    }
    for (auto _ : state) {
        C3DModel* model = LoadHeroine();
        benchmark::DoNotOptimize(model->loaded);
        delete model;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(HeroineImage().size()));
}
BENCHMARK(LoadModel);

// One frame of an agent: three blended tracks and the breathing track, the pose, a lip-sync
// morph weight, then every mesh skinned into its draw buffer.
void PoseAndSkinFrame(benchmark::State& state) {
    if (HeroineImage().empty()) {
        state.SkipWithError("build the packs target first (no generated heroine)");
        return;
    }
    C3DModel* model = LoadHeroine();
    int frame = 0;
    int64_t vertices = 0;
    for (auto _ : state) {
        float time = static_cast<float>(frame % 240) * 0.25f;
        model->SetAnime(0, "Walk", time, 1);
        model->SetAnime(1, "Attack1", time, 0.5f);
        model->SetAnime(2, "Guard", time, 0.25f);
        model->SetAnime(3, "Breath", static_cast<float>(frame % 60), 1);
        model->UpdatePose();
        model->SetMorphWeight("口あ", 1);
        for (int m = 0; m < model->numMeshes; ++m) {
            model->meshes[m].UpdateVertices(frame % 2);
            vertices += model->meshes[m].numVertices;
        }
        ++frame;
    }
    state.counters["vertices/s"] =
        benchmark::Counter(static_cast<double>(vertices), benchmark::Counter::kIsRate);
    delete model;
}
BENCHMARK(PoseAndSkinFrame);

}  // namespace

BENCHMARK_MAIN();
