// The models the generator writes: each reads back byte for byte, loads with every field
// equal to its records, and has what the game looks for (sets, bones, morphs, tags).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ModelFixtures.h"
#include "engine/model/C3DModel.h"
#include "engine/model/M3dReader.h"
#include "engine/model/MeshBuffer.h"
#include "platform/os/FileSystem.h"
#include "platform/os/TextCodec.h"

namespace {

// Joins a backslashed pack path to the content directory, with forward slashes throughout.
std::string StagePath(const char* packPath) {
    std::string p = packPath;
    for (char& c : p) {
        if (c == '\\')
            c = '/';
    }
    return std::string(QM_GAME_DIR) + "/../content/QM_Pack/" + p;
}

const char* const kGenerated[] = {
    "System\\box.m3d",         "System\\sphere.m3d",       "System\\half_sphere.m3d",
    "System\\cylinder.m3d",    "Agent\\Serka\\Player.m3d", "Agent\\YSA\\Player.m3d",
    "Agent\\Golem\\Golem.m3d", "Chapter\\1\\tree.m3d",     "Chapter\\1\\Map_Aa.m3d",
};

// Keeps the raw bytes, the parsed records and the loaded model of one file together, so that each
// can be checked against the others. It owns the model through a plain pointer, so pass it by
// reference: a copy would delete the same model twice.
struct Loaded {
    std::string image;
    M3dFile file;
    C3DModel* model = nullptr;
    ~Loaded() { delete model; }
};

// The same bytes are parsed twice, by M3dReader into records and by C3DModel into its runtime
// form, and the records then serve as the expected values. False means the file is missing, the
// reader refused it or the loader did not set its flag. Pass a fresh Loaded, since the model
// pointer is overwritten without deleting an earlier one.
bool LoadGenerated(const char* packPath, Loaded& out) {
    if (!os::ReadWholeFile(StagePath(packPath), out.image))
        return false;
    M3dReader reader(reinterpret_cast<const uint8_t*>(out.image.data()), out.image.size());
    if (!reader.Read(out.file))
        return false;
    out.model = new C3DModel;
    out.model->LoadImage(packPath, reinterpret_cast<const uint8_t*>(out.image.data()), out.image.size());
    return out.model->loaded == 1;
}

// Compares the whole name, bracketed tags and suffixes included, and returns the first match or
// -1. Callers must check for -1 before indexing.
int MeshIndex(const C3DModel& m, const char* name) {
    for (int i = 0; i < m.numMeshes; ++i) {
        if (strcmp(m.meshes[i].name, name) == 0)
            return i;
    }
    return -1;
}

int SetIndex(const C3DModel& m, const char* name) {
    for (int i = 0; i < m.numAnimeSets; ++i) {
        if (strcmp(m.animeSets[i].name, name) == 0)
            return i;
    }
    return -1;
}

}  // namespace

TEST(GeneratedModels, EveryModelReadsBackAndLoadsWithEveryFieldEqual) {
    for (const char* path : kGenerated) {
        SCOPED_TRACE(path);
        Loaded l;
        ASSERT_TRUE(LoadGenerated(path, l)) << "missing or refused: run the packs target first";
        // Writing the parsed records again must give the file's own bytes. That shows the reader
        // dropped nothing, so the checks below can use the records in place of the file.
        EXPECT_EQ(fixtures::Image(l.file), l.image);
        const C3DModel& m = *l.model;
        ASSERT_EQ(m.numMeshes, static_cast<int>(l.file.meshes.size()));
        for (int i = 0; i < m.numMeshes; ++i) {
            const M3dMesh& r = l.file.meshes[i];
            const C3DMesh& mesh = m.meshes[i];
            ASSERT_EQ(mesh.numVertices, static_cast<int>(r.vertices.size()));
            // The record stores one material byte for each triangle, so the length of that list is
            // the triangle count.
            ASSERT_EQ(mesh.numTriangles, static_cast<int>(r.materials.size()));
            EXPECT_EQ(mesh.indexBits, r.indexBits);
            const SkinVertex* v = static_cast<const SkinVertex*>(mesh.sourceVB->Lock());
            for (size_t k = 0; k < r.vertices.size(); ++k) {
                SkinVertex expected = r.vertices[k];
                if (mesh.morphBase) {  // targets hold position deltas against their base
                    // Subtracting the array start from morphBase gives the base's mesh index,
                    // which is also its record index because both lists keep file order. Vertex k
                    // of a target pairs with vertex k of its base: a y of 1.25 over a base y of
                    // 1.0 must be stored as 0.25.
                    const SkinVertex& b = l.file.meshes[mesh.morphBase - m.meshes].vertices[k];
                    for (int c = 0; c < 3; ++c) expected.position[c] -= b.position[c];
                }
                // A byte comparison covers the normal, weights, bone indices and texture
                // coordinates too. For a target only the position is expected to change on
                // loading.
                ASSERT_EQ(memcmp(&v[k], &expected, sizeof expected), 0) << "vertex " << k << " of mesh " << i;
            }
            const void* indices = mesh.indexBuffer->Lock();
            for (size_t k = 0; k < r.indices.size(); ++k) {
                // The buffer's element size follows indexBits, so it must be read through the
                // matching type before comparing with the record's value.
                uint32_t index = r.indexBits == 16 ? static_cast<const uint16_t*>(indices)[k]
                                                   : static_cast<const uint32_t*>(indices)[k];
                ASSERT_EQ(index, r.indices[k]);
            }
            std::vector<uint8_t> bytes;
            // Unrolls the subsets back into one byte per triangle: a subset of 2 triangles with
            // material 0, then one of 1 with material 3, gives 0, 0, 3. Equality means the subsets
            // cover every triangle in the file's order.
            for (const MeshSubset* s : mesh.subsets) bytes.insert(bytes.end(), s->triangleCount, s->material);
            EXPECT_EQ(bytes, r.materials);
        }
        ASSERT_EQ(m.numMaterials, static_cast<int>(l.file.materials.size()));
        for (int i = 0; i < m.numMaterials; ++i) {
            const M3dMaterial& r = l.file.materials[i];
            const C3DMaterial& mat = m.materials[i];
            EXPECT_STREQ(mat.name, r.name.data());
            EXPECT_EQ(memcmp(mat.color, r.color, sizeof mat.color), 0);
            EXPECT_EQ(mat.diffuse, r.diffuse);
            EXPECT_EQ(mat.ambient, r.ambient);
            EXPECT_EQ(mat.emissive, r.emissive);
            EXPECT_EQ(mat.specular, r.specular);
            EXPECT_EQ(mat.power, r.power);
            // A material has a texture slot exactly when its record names a texture; an empty name
            // starts with a zero byte.
            EXPECT_EQ(mat.cacheIndex >= 0, r.textureName[0] != 0);
        }
        ASSERT_EQ(m.numBones, static_cast<int>(l.file.bones.size()));
        for (int i = 0; i < m.numBones; ++i) {
            const M3dBone& r = l.file.bones[i];
            const C3DBone& b = m.bones[i];
            EXPECT_STREQ(b.name, r.name.data());
            EXPECT_STREQ(b.parentName, r.parentName.data());
            ASSERT_EQ(b.childCount, static_cast<int>(r.childNames.size()));
            for (int c = 0; c < b.childCount; ++c) {
                EXPECT_STREQ(b.childNames[c], r.childNames[c].data());
                // Child names must have been resolved to pointers, and each child must point back
                // to this bone, so the hierarchy can be walked both ways.
                ASSERT_NE(b.children[c], nullptr);
                EXPECT_EQ(b.children[c]->parent, &b);
            }
            EXPECT_EQ(memcmp(b.bindPosition, r.bindPosition, sizeof b.bindPosition), 0);
            // The record's 16 floats are transposed on loading: element 7 of the record is found
            // at m[3][1], since 7 % 4 is 3 and 7 / 4 is 1.
            for (int e = 0; e < 16; ++e) EXPECT_EQ(b.bindMatrix.m[e % 4][e / 4], r.matrix[e]);
        }
        ASSERT_EQ(m.numAnimeSets, static_cast<int>(l.file.animeSets.size()));
        for (int i = 0; i < m.numAnimeSets; ++i) {
            const C3DAnimeSet& s = m.animeSets[i];
            EXPECT_STREQ(s.name, l.file.animeSets[i].name.data());
            // One track per bone and per mesh, every bone track with a rotation key.
            EXPECT_EQ(s.numBoneTracks, m.numBones);
            EXPECT_EQ(s.numMorphTracks, m.numMeshes);
            for (const BoneTrack& t : s.boneTracks) EXPECT_FALSE(t.rotationKeys.empty());
        }
    }
}

TEST(GeneratedModels, HeroinesHaveTheSetsMeshesAndMorphsTheAgentsUse) {
    const char* sets[] = {"Init",
                          "Stand",
                          "Breath",
                          "Breath_Damage",
                          "Stand_Damage",
                          "AttackEnd",
                          "Guard",
                          "Upper",
                          "UpperKick",
                          "Somersault",
                          "JumpKick",
                          "AttackEnd_Damage",
                          "Guard_Damage",
                          "Upper_Damage",
                          "UpperKick_Damage",
                          "Somersault_Damage",
                          "JumpKick_Damage"};
    for (const char* path : {"Agent\\Serka\\Player.m3d", "Agent\\YSA\\Player.m3d"}) {
        SCOPED_TRACE(path);
        Loaded l;
        ASSERT_TRUE(LoadGenerated(path, l));
        C3DModel& m = *l.model;
        // These are EXPECT checks, so one run lists all the missing sets instead of stopping at
        // the first.
        for (const char* s : sets) EXPECT_GE(SetIndex(m, s), 0) << s;
        for (const char* mesh : {"body0", "body1", "body2", "body3", "weapon", "face", "[cloth]skirt",
                                 "[rigid]Hips/capsule", "[rigid]Spine/box//10"}) {
            EXPECT_GE(MeshIndex(m, mesh), 0) << mesh;
        }
        int face = MeshIndex(m, "face");
        // This has to stop the test, because the index is used on the mesh array next and -1 would
        // read before its start.
        ASSERT_GE(face, 0);
        EXPECT_EQ(m.meshes[face].morphTargetCount, 5);
        for (const char* mouth : {"口あ", "口い", "口う", "口え", "口お"}) {
            int i = MeshIndex(m, mouth);  // the literal is Shift-JIS, as the game's are
            ASSERT_GE(i, 0) << os::Cp932ToUtf8(mouth);
            EXPECT_EQ(m.meshes[i].morphBase, &m.meshes[face]);
        }
        int skirt = MeshIndex(m, "[cloth]skirt");
        EXPECT_EQ(m.meshes[skirt].indexBits, 32);
        bool pinned = false;
        for (const MeshSubset* s : m.meshes[skirt].subsets) {
            // It is not enough that the pin material exists: some subset of the skirt must be
            // drawn with it.
            pinned = pinned || strcmp(m.materials[s->material].name, "[pin]Hips") == 0;
        }
        EXPECT_TRUE(pinned);
        // Every set poses into finite vertices near the character.
        for (int s = 0; s < m.numAnimeSets; ++s) {
            // Time 0 takes the start of a set, and the two fractional times fall between whole
            // frames, so interpolation is exercised too.
            for (float time : {0.0f, 7.5f, 59.75f}) {
                m.SetAnime(0, m.animeSets[s].name, time, 1);
                m.UpdatePose();
                // The weight is set after the pose and before UpdateVertices, so the face is
                // checked with one mouth shape fully applied.
                m.SetMorphWeight("口あ", 1);
                for (int i = 0; i < m.numMeshes; ++i) {
                    m.meshes[i].UpdateVertices(0);
                    const DrawVertex* v = static_cast<const DrawVertex*>(m.meshes[i].drawVB->Lock());
                    // The morphBase test in the loop condition skips targets, since their vertices
                    // are differences and not places near the character.
                    for (int k = 0; k < m.meshes[i].numVertices && !m.meshes[i].morphBase; ++k) {
                        for (int c = 0; c < 3; ++c) {
                            // The limit of 4 on each coordinate catches vertices that a wrong
                            // matrix throws far away while they are still finite.
                            ASSERT_TRUE(std::isfinite(v[k].position[c]) && std::fabs(v[k].position[c]) < 4)
                                << m.animeSets[s].name << " mesh " << m.meshes[i].name;
                        }
                    }
                }
            }
        }
    }
}

TEST(GeneratedModels, PrimitivesAndTheMapBlockHaveTheirShapes) {
    struct Case {
        const char* path;
        // maxR is the largest absolute x or z, not the distance from the axis. A box corner at x =
        // 1, z = 1 therefore counts as 1, not 1.41, and box and cylinder can share the same limit.
        float minY, maxY, maxR;
    } cases[] = {
        {"System\\box.m3d", -1, 1, 1},
        {"System\\sphere.m3d", -1, 1, 1},
        {"System\\half_sphere.m3d", 0, 1, 1},
        {"System\\cylinder.m3d", -1, 1, 1},
    };
    for (const Case& c : cases) {
        Loaded l;
        ASSERT_TRUE(LoadGenerated(c.path, l)) << c.path;
        const C3DModel& m = *l.model;
        EXPECT_EQ(m.numBones, 0);
        // The start values lie far outside any expected shape, so the first vertex replaces them.
        // A mesh with no vertices would keep them and fail below.
        float lo = 1e9f, hi = -1e9f, r = 0;
        for (const SkinVertex& v : l.file.meshes[0].vertices) {
            lo = std::min(lo, v.position[1]);
            hi = std::max(hi, v.position[1]);
            r = std::max(r, std::max(std::fabs(v.position[0]), std::fabs(v.position[2])));
        }
        EXPECT_NEAR(lo, c.minY, 1e-5f) << c.path;
        EXPECT_NEAR(hi, c.maxY, 1e-5f) << c.path;
        EXPECT_NEAR(r, c.maxR, 1e-5f) << c.path;
    }
    Loaded block;
    ASSERT_TRUE(LoadGenerated("Chapter\\1\\Map_Aa.m3d", block));
    const C3DModel& m = *block.model;
    // The block is plain scenery: it must load with no skeleton and no animation.
    EXPECT_EQ(m.numBones, 0);
    EXPECT_EQ(m.numAnimeSets, 0);
    // MeshIndex compares whole names, so "[fixed]AABB" and "[fixed]AABB//17" must both be there as
    // separate meshes.
    for (const char* mesh : {"floor", "[fixed]AABB", "[fixedEx]AABB", "[event_01]AABB", "[wind_0_3_0]AABB",
                             "[fixed]AABB//17", "tree01"}) {
        EXPECT_GE(MeshIndex(m, mesh), 0) << mesh;
    }
}
