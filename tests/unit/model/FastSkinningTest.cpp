// The skinning loop against the straightforward homogeneous transform it replaces: every
// vertex of every generated skinned model, posed mid-animation with morph weights set.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/model/C3DAnimeSet.h"
#include "engine/model/C3DModel.h"
#include "engine/model/MeshBuffer.h"
#include "engine/model/PoseMath.h"
#include "platform/os/FileSystem.h"

namespace {

// Pack paths are written with backslashes, so each one is turned into a forward slash before the
// content directory goes in front: "Agent\\Golem\\Golem.m3d" ends as
// QM_Pack/Agent/Golem/Golem.m3d.
std::string GeneratedPath(const char* packPath) {
    std::string p = packPath;
    for (char& c : p) {
        if (c == '\\') {
            c = '/';
        }
    }
    return std::string(QM_GAME_DIR) + "/../content/QM_Pack/" + p;
}

// The reference: each of the two influences through the full transform, then the weighted
// sum, the normal normalised over all four components.
std::vector<DrawVertex> ReferenceSkin(const C3DMesh& mesh, const C3DModel& model) {
    const SkinVertex* source = static_cast<const SkinVertex*>(mesh.sourceVB->Lock());
    std::vector<DrawVertex> out(static_cast<size_t>(mesh.numVertices));
    for (size_t v = 0; v < out.size(); ++v) {
        const SkinVertex& in = source[v];
        gpu::Vector3 p = {in.position[0], in.position[1], in.position[2]};
        // The fourth component is 0, so a bone's translation moves the position but not the
        // normal.
        gpu::Vector4 n = {in.normal[0], in.normal[1], in.normal[2], 0};
        // Morphs are applied before the bones, in the space of the source vertices. Each target's
        // buffer holds differences, so the weighted sum is added without subtracting the base.
        for (int t = 0; t < mesh.morphTargetCount; ++t) {
            const SkinVertex& d = static_cast<const SkinVertex*>(mesh.morphTargets[t]->sourceVB->Lock())[v];
            const float w = mesh.morphTargets[t]->morphWeight;
            p = p + gpu::Vector3{d.position[0], d.position[1], d.position[2]} * w;
            n = {n.x + w * d.normal[0], n.y + w * d.normal[1], n.z + w * d.normal[2], n.w};
            mesh.morphTargets[t]->sourceVB->Unlock();
        }
        gpu::Vector3 position = {0, 0, 0};
        gpu::Vector4 normal = {0, 0, 0, 0};
        // Just the first two influences count, and their weights are used as stored. They are not
        // rescaled to sum to 1, so a skinning loop that rescaled them would differ here.
        for (int i = 0; i < 2; ++i) {
            const gpu::Matrix& m = model.bones[in.boneIndex[i]].skinMatrix;
            const float w = in.blendWeight[i];
            position = position + gpu::TransformCoord(p, m) * w;
            gpu::Vector4 tn = gpu::Transform(n, m);
            normal = {normal.x + w * tn.x, normal.y + w * tn.y, normal.z + w * tn.z, normal.w + w * tn.w};
        }
        normal = PoseNormalize4(normal);
        out[v] = DrawVertex{
            {position.x, position.y, position.z}, {normal.x, normal.y, normal.z}, {in.uv[0], in.uv[1]}};
    }
    mesh.sourceVB->Unlock();
    return out;
}

}  // namespace

TEST(FastSkinning, EveryVertexOfTheGeneratedModelsMatchesTheFullTransform) {
    const char* const models[] = {"Agent\\Serka\\Player.m3d", "Agent\\YSA\\Player.m3d",
                                  "Agent\\Golem\\Golem.m3d"};
    for (const char* path : models) {
        SCOPED_TRACE(path);
        std::string image;
        ASSERT_TRUE(os::ReadWholeFile(GeneratedPath(path), image)) << "run the packs target first";
        C3DModel model;
        model.LoadImage(path, reinterpret_cast<const uint8_t*>(image.data()), image.size());
        ASSERT_EQ(model.loaded, 1);
        ASSERT_GT(model.numBones, 0);
        ASSERT_GT(model.numAnimeSets, 0);
        size_t checked = 0;
        for (int set = 0; set < model.numAnimeSets; ++set) {
            // ReferenceSkin reads skinMatrix straight from the bones, so the set is chosen, the
            // pose evaluated and the skin matrices rebuilt, in that order, before anything is
            // compared.
            model.SetAnime(0, model.animeSets[set].name, 7.5f, 1);
            model.UpdatePose();
            model.UpdateSkinMatrices();
            for (int i = 0; i < model.numMeshes; ++i) {
                if (model.meshes[i].morphBase) {
                    // Even mesh indices get 0.25 and odd ones 0.75, so neighbouring targets carry
                    // unequal weights and a mix-up between them would show. Setting them after
                    // UpdatePose makes these the values both sides see.
                    model.meshes[i].morphWeight = 0.25f + 0.5f * static_cast<float>(i % 2);
                }
            }
            // This is a second loop because a base reads the weights of its targets, which may
            // stand later in the array.
            for (int i = 0; i < model.numMeshes; ++i) {
                C3DMesh& mesh = model.meshes[i];
                // Morph targets hold differences rather than a drawable shape, and cloth and
                // physics meshes are left out of the comparison along with empty ones.
                if (mesh.morphBase || mesh.isCloth || mesh.hasPhyobj || mesh.numVertices <= 0) {
                    continue;
                }
                mesh.visible = 1;
                std::vector<DrawVertex> expect = ReferenceSkin(mesh, model);
                mesh.UpdateVertices(0);
                const DrawVertex* got = static_cast<const DrawVertex*>(mesh.drawVB->Lock());
                for (size_t v = 0; v < expect.size(); ++v) {
                    for (int k = 0; k < 3; ++k) {
                        // The two sides may round differently, so positions and normals get a
                        // small tolerance. Texture coordinates are only copied, so below they must
                        // match exactly.
                        ASSERT_NEAR(got[v].position[k], expect[v].position[k], 1e-5f)
                            << mesh.name << " " << v;
                        ASSERT_NEAR(got[v].normal[k], expect[v].normal[k], 1e-5f) << mesh.name << " " << v;
                    }
                    ASSERT_EQ(got[v].uv[0], expect[v].uv[0]);
                    ASSERT_EQ(got[v].uv[1], expect[v].uv[1]);
                }
                mesh.drawVB->Unlock();
                checked += expect.size();
            }
        }
        // If every mesh of a model were skipped, the loops above would pass without comparing
        // anything. The count is kept per model, so one good model can't hide another.
        EXPECT_GT(checked, 0u);
    }
}
