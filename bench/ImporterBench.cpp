// Loading the same meshes two ways in one run: the game's model loader on the .m3d image, and a
// general importer on a mesh-only glTF of the same records (written beside the build by the
// converter here). Built only where the importer's development files are installed.
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <string>

#include "GltfMeshWriter.h"
#include "LargeMesh.h"
#include "engine/model/C3DModel.h"
#include "platform/os/FileSystem.h"

namespace {

struct Pair {
    std::string image;  // .m3d
    std::string gltf;   // path of the glTF of the same meshes
};

std::string BuildFolder() {
    return os::FolderOf(os::FolderOf(os::ProgramPath()));
}

// arg 0: the heroine as generated; arg 1: the heroine with a 23.5k-vertex mesh.
const Pair& Models(int which) {
    static Pair pairs[2];
    Pair& p = pairs[which];
    if (!p.image.empty()) {
        return p;
    }
    std::string heroine;
    if (!os::ReadWholeFile(BuildFolder() + "/content/QM_Pack/Agent/Serka/Player.m3d", heroine)) {
        return p;
    }
    M3dFile file;
    if (which == 0) {
        M3dReader reader(reinterpret_cast<const uint8_t*>(heroine.data()), heroine.size());
        if (!reader.Read(file)) {
            return p;
        }
    } else if (!LargeMeshFile(heroine, file)) {
        return p;
    }
    std::string name = which == 0 ? "bench-heroine" : "bench-large";
    std::string folder = BuildFolder() + "/bench";
    if (!WriteMeshGltf(file, folder + "/" + name + ".gltf", name + ".bin", folder + "/" + name + ".bin")) {
        return p;
    }
    p.gltf = folder + "/" + name + ".gltf";
    p.image = which == 0 ? heroine : LargeMeshImage(heroine);
    return p;
}

void LoadM3d(benchmark::State& state) {
    const Pair& p = Models(static_cast<int>(state.range(0)));
    if (p.image.empty()) {
        state.SkipWithError("build the packs target first (no generated heroine)");
        return;
    }
    for (auto _ : state) {
        C3DModel* model = new C3DModel;
        model->LoadImage("Agent\\Serka\\Bench.m3d", reinterpret_cast<const uint8_t*>(p.image.data()),
                         p.image.size());
        benchmark::DoNotOptimize(model->loaded);
        delete model;
    }
    state.SetLabel(state.range(0) == 0 ? "heroine" : "23.5k-vertex mesh");
}
BENCHMARK(LoadM3d)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void ImportGltf(benchmark::State& state) {
    const Pair& p = Models(static_cast<int>(state.range(0)));
    if (p.gltf.empty()) {
        state.SkipWithError("build the packs target first (no generated heroine)");
        return;
    }
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(p.gltf, 0);
        if (!scene || scene->mNumMeshes == 0) {
            state.SkipWithError(importer.GetErrorString());
            return;
        }
        benchmark::DoNotOptimize(scene->mMeshes[0]->mVertices);
    }
    state.SetLabel(state.range(0) == 0 ? "heroine" : "23.5k-vertex mesh");
}
BENCHMARK(ImportGltf)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

// The ratios are printed after both have run, from the same run's CPU times (the wall time of
// a shared machine swings with its load): the medians when the run repeats, else the one time.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
            if (!median && !single) {
                continue;
            }
            const std::string& args = r.run_name.args;
            int which = args == "0" ? 0 : (args == "1" ? 1 : -1);
            if (which < 0) {
                continue;
            }
            if (r.run_name.function_name == "LoadM3d") {
                m3d_[which] = r.GetAdjustedCPUTime();
            } else if (r.run_name.function_name == "ImportGltf") {
                gltf_[which] = r.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const char* names[2] = {"heroine", "23.5k-vertex mesh"};
        for (int i = 0; i < 2; ++i) {
            if (m3d_[i] > 0 && gltf_[i] > 0) {
                printf("%s: the importer takes %.2f times the model loader's CPU time\n", names[i],
                       gltf_[i] / m3d_[i]);
            }
        }
    }

private:
    double m3d_[2] = {0, 0};
    double gltf_[2] = {0, 0};
};

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
