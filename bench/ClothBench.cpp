// Cloth: cooking the demo skirt, and one frame (two sub-steps) of the heroine and eight Golems
// wearing cloth, against the 16.7 ms of a frame at 60 per second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/model/C3DModel.h"
#include "engine/model/MeshBuffer.h"
#include "engine/physics/Physics.h"
#include "platform/os/FileSystem.h"
#include "platform/physics/ClothMesh.h"
#include "platform/physics/Scene.h"

namespace {

std::string Image(const char* file) {
    std::string image;
    std::string build = os::FolderOf(os::FolderOf(os::ProgramPath()));
    os::ReadWholeFile(build + "/content/QM_Pack/" + file, image);
    return image;
}

// Evaluates the Init pose at time 0 here, so the caller's CreatePhyobjs and CreateCloth start from
// a posed model. The caller owns the result.
C3DModel* Load(const std::string& image, const char* path, bool enemy) {
    auto* model = new C3DModel;
    model->LoadImage(path, reinterpret_cast<const uint8_t*>(image.data()), image.size());
    model->SetAnime(0, "Init", 0, 1);
    model->UpdatePose();
    model->isEnemy = enemy;
    std::strcpy(model->shapeName, enemy ? "ENEMY_0" : "PLAYER");
    return model;
}

void CookSkirt(benchmark::State& state) {
    std::string image = Image("Agent/Serka/Player.m3d");
    if (image.empty()) {
        state.SkipWithError("build the packs target first (no generated heroine)");
        return;
    }
    C3DModel* model = Load(image, "Agent\\Serka\\Player.m3d", false);
    const C3DMesh* skirt = nullptr;
    // The scan runs to the end, so the last mesh of that name is the one cooked.
    for (int32_t i = 0; i < model->numMeshes; ++i) {
        if (std::strcmp(model->meshes[i].name, "[cloth]skirt") == 0)
            skirt = &model->meshes[i];
    }
    if (!skirt) {
        state.SkipWithError("no skirt");
        delete model;
        return;
    }
    // Three 4-byte indices per triangle: 100 triangles make 300 indices, 1200 bytes.
    std::vector<uint32_t> indices(size_t(skirt->numTriangles) * 3);
    std::memcpy(indices.data(), skirt->indexBuffer->LockRead(), indices.size() * 4);
    // The description points at the model's vertex buffer and at indices, so both must outlive the
    // timed loop.
    phys::ClothMeshDesc desc{uint32_t(skirt->numVertices),
                             skirt->sourceVB->LockRead(),
                             uint32_t(kSkinVertexSize),
                             uint32_t(skirt->numTriangles),
                             indices.data(),
                             0.001f};
    for (auto _ : state) {
        // A new vector and mesh each pass make every iteration cook from nothing; loading the
        // cooked bytes is timed too.
        std::vector<uint8_t> bytes;
        phys::CookCloth(desc, bytes);
        phys::ClothMesh mesh;
        mesh.Init(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(mesh.NodeCount());
    }
    delete model;
}
BENCHMARK(CookSkirt)->Unit(benchmark::kMicrosecond);

void FrameWithCloth(benchmark::State& state) {
    std::string heroine = Image("Agent/Serka/Player.m3d");
    std::string golem = Image("Agent/Golem/Golem.m3d");
    if (heroine.empty() || golem.empty()) {
        state.SkipWithError("build the packs target first (no generated models)");
        return;
    }
    gApp = new App;
    gApp->physics = new Physics;
    if (!gApp->physics->Init() || !gApp->physics->CreateScene()) {
        state.SkipWithError("no physics");
        return;
    }
    std::vector<C3DModel*> models;
    models.push_back(Load(heroine, "Agent\\Serka\\Player.m3d", false));
    for (int i = 0; i < 8; ++i) models.push_back(Load(golem, "Agent\\Golem\\Golem.m3d", true));
    for (C3DModel* m : models) {
        m->CreatePhyobjs();
        m->CreateCloth();
    }
    int frame = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < models.size(); ++i) {
            // Models stand 3 units apart on x and creep along z, so the bodies keep moving: frame
            // 99 gives 0.99, frame 100 starts again at 0.
            float at[3] = {3.0f * float(i), 0, 0.01f * float(frame % 100)};
            models[i]->PlacePhyobjs(at, gpu::Quaternion::Identity());
            models[i]->MovePhyobjActors();
        }
        models[0]->SetSkirtWind(3, 0, 0);
        // Stepped after the actors have moved and before the vertices are updated, so the update
        // follows this frame's simulation.
        gApp->physics->scene->Simulate(1.0f / 60.0f);
        for (C3DModel* m : models) {
            for (int32_t k = 0; k < m->numMeshes; ++k) m->meshes[k].UpdateVertices(1);
        }
        ++frame;
    }
    // The inverted rate gives seconds per iteration divided by 0.000167, a percentage of the
    // frame: 1.67 ms per iteration shows as 10.
    state.counters["of_16.7ms_frame_%"] = benchmark::Counter(
        16.7e-3 / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Models go first, while gApp and its physics still exist.
    for (C3DModel* m : models) delete m;
    delete gApp;
    gApp = nullptr;
}
BENCHMARK(FrameWithCloth)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
