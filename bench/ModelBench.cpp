// Loading and skinning the demo models (as the generator writes them) on the CPU: the
// heroine, a 23.5k-vertex mesh, skinning per vertex against the plain full-transform loop,
// and a crowd of 255 agents of the demo mix.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "LargeMesh.h"
#include "engine/model/C3DModel.h"
#include "engine/model/M3dReader.h"
#include "engine/model/M3dWriter.h"
#include "engine/model/MeshBuffer.h"
#include "engine/model/PoseMath.h"
#include "platform/os/FileSystem.h"

namespace {

// The generated model beside the build's programs: <build>/content/QM_Pack/...
const std::string& HeroineImage() {
    // Kept for the whole run once read. While it is still empty, each call tries the file again.
    static std::string image;
    if (image.empty()) {
        std::string build = os::FolderOf(os::FolderOf(os::ProgramPath()));
        os::ReadWholeFile(build + "/content/QM_Pack/Agent/Serka/Player.m3d", image);
    }
    return image;
}

// Parses the cached image into a new model that the caller must delete. Nothing is checked here,
// so callers first make sure that HeroineImage is not empty.
C3DModel* LoadHeroine() {
    const std::string& image = HeroineImage();
    C3DModel* model = new C3DModel;
    model->LoadImage("Agent\\Serka\\Player.m3d", reinterpret_cast<const uint8_t*>(image.data()),
                     image.size());
    return model;
}

// Times construction, parsing and deletion together. The check before the loop has already read
// the file, so disk time stays out of the figure.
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
    // Total bytes parsed, from which the library reports throughput.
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
        // Advances a quarter unit per frame and wraps after 240 frames: frame 239 gives 59.75,
        // frame 240 gives 0.
        float time = static_cast<float>(frame % 240) * 0.25f;
        model->SetAnime(0, "Walk", time, 1);
        model->SetAnime(1, "Attack1", time, 0.5f);
        model->SetAnime(2, "Guard", time, 0.25f);
        model->SetAnime(3, "Breath", static_cast<float>(frame % 60), 1);
        model->UpdatePose();
        // Set before the meshes are updated, so this frame's skinning sees the weight.
        model->SetMorphWeight("口あ", 1);
        for (int m = 0; m < model->numMeshes; ++m) {
            // The argument alternates between 0 and 1 from frame to frame.
            model->meshes[m].UpdateVertices(frame % 2);
            // Adds every mesh's count, without the Skinned filter that the benchmarks further down
            // apply.
            vertices += model->meshes[m].numVertices;
        }
        ++frame;
    }
    // A rate counter: the total is divided by the measured time.
    state.counters["vertices/s"] =
        benchmark::Counter(static_cast<double>(vertices), benchmark::Counter::kIsRate);
    delete model;
}
BENCHMARK(PoseAndSkinFrame);

// Skinning functions below: the shared pose and the loop they are judged against.

std::string GeneratedImage(const char* relative) {
    std::string build = os::FolderOf(os::FolderOf(os::ProgramPath()));
    std::string image;
    os::ReadWholeFile(build + "/content/QM_Pack/" + relative, image);
    return image;
}

// Takes the image from memory; packPath is only the name handed to the loader. The caller deletes
// the model.
C3DModel* LoadGenerated(const char* packPath, const std::string& image) {
    C3DModel* model = new C3DModel;
    model->LoadImage(packPath, reinterpret_cast<const uint8_t*>(image.data()), image.size());
    return model;
}

// Picks both the animation set and the time from one number: with 5 sets, frame 7 plays set 2 at
// time 7. The model must have at least one set, as the remainder divides by their count.
void Pose(C3DModel* model, int frame) {
    model->SetAnime(0, model->animeSets[frame % model->numAnimeSets].name, static_cast<float>(frame % 60), 1);
    model->UpdatePose();
    // The reference loop reads the matrices the game's skinning makes on demand.
    model->UpdateSkinMatrices();
}

// The skinning loop as it was: every influence through the generic homogeneous transform.
void ReferenceSkin(C3DMesh& mesh, const C3DModel& model) {
    const SkinVertex* source = static_cast<const SkinVertex*>(mesh.sourceVB->Lock());
    DrawVertex* out = static_cast<DrawVertex*>(mesh.drawVB->Lock());
    // Target buffers are locked once, before the vertex loop. Their vertices are matched to the
    // base mesh by index, so each target needs at least as many.
    std::vector<const SkinVertex*> targets(static_cast<size_t>(mesh.morphTargetCount));
    for (size_t t = 0; t < targets.size(); ++t) {
        targets[t] = static_cast<const SkinVertex*>(mesh.morphTargets[t]->sourceVB->Lock());
    }
    for (int v = 0; v < mesh.numVertices; ++v) {
        const SkinVertex& in = source[v];
        gpu::Vector3 p = {in.position[0], in.position[1], in.position[2]};
        // A w of 0 keeps a matrix's translation out of the normal.
        gpu::Vector4 n = {in.normal[0], in.normal[1], in.normal[2], 0};
        for (size_t t = 0; t < targets.size(); ++t) {
            const SkinVertex& d = targets[t][v];
            const float w = mesh.morphTargets[t]->morphWeight;
            // Targets hold offsets, not full positions: a base x of 1, an offset of 0.2 and a
            // weight of 0.5 give 1.1. Morphing comes before the bones, so the offsets turn with
            // them.
            p = p + gpu::Vector3{d.position[0], d.position[1], d.position[2]} * w;
            n = {n.x + w * d.normal[0], n.y + w * d.normal[1], n.z + w * d.normal[2], n.w};
        }
        gpu::Vector3 position = {0, 0, 0};
        gpu::Vector4 normal = {0, 0, 0, 0};
        // Blends the results of two bones by weight: x values of 1 and 3 with weights 0.75 and
        // 0.25 give 1.5. The weights are used as they are, so they should add up to 1.
        for (int i = 0; i < 2; ++i) {
            const gpu::Matrix& m = model.bones[in.boneIndex[i]].skinMatrix;
            const float w = in.blendWeight[i];
            position = position + gpu::TransformCoord(p, m) * w;
            gpu::Vector4 tn = gpu::Transform(n, m);
            normal = {normal.x + w * tn.x, normal.y + w * tn.y, normal.z + w * tn.z, normal.w + w * tn.w};
        }
        // A weighted sum of differently turned normals comes out shorter than unit length, so it
        // is normalized after the blend.
        normal = PoseNormalize4(normal);
        out[v] = DrawVertex{
            {position.x, position.y, position.z}, {normal.x, normal.y, normal.z}, {in.uv[0], in.uv[1]}};
    }
    // Releases the target locks taken before the vertex loop; the base mesh's two buffers follow.
    for (size_t t = 0; t < targets.size(); ++t) {
        mesh.morphTargets[t]->sourceVB->Unlock();
    }
    mesh.drawVB->Unlock();
    mesh.sourceVB->Unlock();
}

// Picks the meshes that count as skinned work: visible, not empty, and neither morph targets,
// cloth nor physics objects. Both loops of the per-vertex comparison use it, so they cover the
// same vertices.
bool Skinned(const C3DMesh& mesh) {
    return !mesh.morphBase && !mesh.isCloth && !mesh.hasPhyobj && mesh.visible != 0 && mesh.numVertices > 0;
}

// Skinning alone (the pose fixed), per vertex of the heroine; arg 0 is the game's loop, arg 1
// the reference loop. The ratio of the two "per vertex" figures is the speed-up.
void SkinHeroinePerVertex(benchmark::State& state) {
    if (HeroineImage().empty()) {
        state.SkipWithError("build the packs target first (no generated heroine)");
        return;
    }
    C3DModel* model = LoadHeroine();
    // Done once outside the loop, so animation is not timed. Pose also fills the skin matrices
    // that ReferenceSkin reads directly.
    Pose(model, 7);
    // A full weight gives the morph step real work in both loops.
    model->SetMorphWeight("口あ", 1);
    const bool reference = state.range(0) == 1;
    int64_t vertices = 0;
    for (auto _ : state) {
        for (int m = 0; m < model->numMeshes; ++m) {
            C3DMesh& mesh = model->meshes[m];
            if (!Skinned(mesh)) {
                continue;
            }
            if (reference) {
                ReferenceSkin(mesh, *model);
            } else {
                mesh.UpdateVertices(0);
            }
            vertices += mesh.numVertices;
        }
    }
    state.SetLabel(reference ? "reference loop" : "game loop");
    // The inverted rate is time divided by vertices: 1 ms spent on 10,000 vertices shows as 100
    // ns.
    state.counters["per vertex"] = benchmark::Counter(
        static_cast<double>(vertices), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Vertices in one pass over the model, as the total is divided by the iterations.
    state.counters["vertices"] = static_cast<double>(vertices) / static_cast<double>(state.iterations());
    delete model;
}
BENCHMARK(SkinHeroinePerVertex)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A frame's skinning of 255 agents of the demo mix (both heroines and the golem in turn),
// each in its own pose.
void SkinCrowdOf255(benchmark::State& state) {
    // Names for the loader; the array below holds the same models as disk paths. The two must keep
    // the same order, since one index selects from both.
    const char* const paths[] = {"Agent\\Serka\\Player.m3d", "Agent\\YSA\\Player.m3d",
                                 "Agent\\Golem\\Golem.m3d"};
    const char* const files[] = {"Agent/Serka/Player.m3d", "Agent/YSA/Player.m3d", "Agent/Golem/Golem.m3d"};
    std::string images[3];
    for (int i = 0; i < 3; ++i) {
        images[i] = GeneratedImage(files[i]);
        if (images[i].empty()) {
            state.SkipWithError("build the packs target first (no generated agents)");
            return;
        }
    }
    std::vector<C3DModel*> crowd;
    // Taking the three images in turn gives 85 models of each. Every agent is a separate model
    // parsed from a shared image.
    for (int a = 0; a < 255; ++a) {
        crowd.push_back(LoadGenerated(paths[a % 3], images[a % 3]));
        // The agent's number selects its animation set and time, so poses vary across the crowd.
        // All of this happens before timing starts.
        Pose(crowd.back(), a);
    }
    int64_t vertices = 0;
    for (auto _ : state) {
        for (C3DModel* model : crowd) {
            for (int m = 0; m < model->numMeshes; ++m) {
                model->meshes[m].UpdateVertices(0);
                // UpdateVertices is called on every mesh, but only those that pass Skinned add to
                // the count.
                vertices += Skinned(model->meshes[m]) ? model->meshes[m].numVertices : 0;
            }
        }
    }
    state.counters["vertices"] = static_cast<double>(vertices) / static_cast<double>(state.iterations());
    for (C3DModel* model : crowd) {
        delete model;
    }
}
BENCHMARK(SkinCrowdOf255)->Unit(benchmark::kMillisecond);

// Times loading of the heroine with her first mesh swapped for the big grid. LargeMeshImage builds
// that image once, before the loop, and returns it empty when the heroine is missing.
void LoadLargeMesh(benchmark::State& state) {
    const std::string& image = LargeMeshImage(HeroineImage());
    if (image.empty()) {
        state.SkipWithError("build the packs target first (no generated heroine)");
        return;
    }
    for (auto _ : state) {
        C3DModel* model = LoadGenerated("Agent\\Serka\\Large.m3d", image);
        benchmark::DoNotOptimize(model->loaded);
        delete model;
    }
    // Uses the size of the enlarged image, so the throughput can be set beside that of LoadModel.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(image.size()));
}
BENCHMARK(LoadLargeMesh)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
