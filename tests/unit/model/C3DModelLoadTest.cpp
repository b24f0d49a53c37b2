// The model loader: meshes, subsets, name prefixes, sub-models, morph links, materials and
// the texture cache, bones, anime sets, and refusal of malformed files.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "MeshFlags.h"
#include "ModelFixtures.h"
#include "TempFolder.h"
#include "engine/Log.h"
#include "engine/model/C3DModel.h"
#include "engine/model/MeshBuffer.h"
#include "engine/model/ModelRegistry.h"
#include "engine/model/ModelTextureCache.h"

using namespace fixtures;

namespace {

int gTexturesMade = 0;
int gTexturesFreed = 0;
// Hands out a distinct non-null pointer per call, 0x1001 for the first after a reset. There is no
// object behind it, so it may be compared and released through FakeRelease but not dereferenced.
gpu::Texture* FakeTexture(const uint8_t*, size_t) {
    gTexturesMade += 1;
    return reinterpret_cast<gpu::Texture*>(static_cast<uintptr_t>(0x1000 + gTexturesMade));
}
void FakeRelease(gpu::Texture*) {
    gTexturesFreed += 1;
}

// Loads models from images built in memory, with the log in a temporary folder and counting fakes
// in place of the texture functions. The texture functions and the registry are global, so both
// are reset around each test.
class ModelLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenLog(temp_.File("log.txt"));
        ModelTextureCache::SetTextureFunctions(FakeTexture, FakeRelease);
        gTexturesMade = gTexturesFreed = 0;
        // Names registered by an earlier test would otherwise still resolve in "<FILE/...>"
        // prefixes.
        ModelRegistry::Clear();
    }
    void TearDown() override {
        CloseLog();
        ModelTextureCache::SetTextureFunctions(nullptr, nullptr);
        ModelRegistry::Clear();
    }
    // The image is a local string that is gone when this returns, so the model must have copied
    // what it keeps. The result is not checked here, and the caller deletes the model. The path
    // matters to texture tests, as its folder becomes part of the cache key.
    C3DModel* Load(const M3dFile& f, const char* path = "Agent\\Test\\Model.m3d") {
        std::string image = Image(f);
        C3DModel* m = new C3DModel;
        m->LoadImage(path, reinterpret_cast<const uint8_t*>(image.data()), image.size());
        return m;
    }
    std::string LogText() {
        // Binary mode keeps the "\r\n" of the log lines, which the expected texts include.
        std::ifstream in(temp_.File("log.txt"), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    TempFolder temp_;
};

// Gives the vertices as the loader left them, before any skinning. For a morph target the
// positions are already differences from its base.
const SkinVertex* SourceVertices(const C3DMesh& mesh) {
    return static_cast<const SkinVertex*>(mesh.sourceVB->Lock());
}

}  // namespace

TEST_F(ModelLoadTest, LoadsEveryRecordOfTheFile) {
    M3dFile f = TwoBoneModel();
    f.major = 1;
    f.minor = 2;
    C3DModel* m = Load(f);
    ASSERT_EQ(m->loaded, 1);
    // The major number counts hundreds: 1 * 100 + 2 = 102.
    EXPECT_EQ(m->version, 102);
    ASSERT_EQ(m->numMeshes, 1);
    const C3DMesh& mesh = m->meshes[0];
    EXPECT_EQ(mesh.model, m);
    EXPECT_STREQ(mesh.name, "body");
    EXPECT_EQ(mesh.numVertices, 3);
    EXPECT_EQ(mesh.numTriangles, 3);
    EXPECT_EQ(mesh.indexBits, 16);
    EXPECT_EQ(memcmp(SourceVertices(mesh), f.meshes[0].vertices.data(), 3 * sizeof(SkinVertex)), 0);
    EXPECT_EQ(mesh.drawVB->Size(), 3u * kDrawVertexSize);
    // Three triangles have 9 indices of 2 bytes each, 18 bytes in all, matching indexBits of 16.
    EXPECT_EQ(mesh.indexBuffer->Size(), 9u * 2);
    EXPECT_FLOAT_EQ(mesh.centroid[0], 1.0f / 3);
    EXPECT_FLOAT_EQ(mesh.centroid[1], 1.0f);
    EXPECT_EQ(mesh.historyVB[0], nullptr);  // no motion blur asked for
    ASSERT_EQ(m->numMaterials, 2);
    EXPECT_STREQ(m->materials[0].textureName, "skin.dds");
    EXPECT_EQ(m->materials[1].cacheIndex, -1);  // no texture name
    ASSERT_EQ(m->numBones, 2);
    const C3DBone& spine = m->bones[1];
    EXPECT_EQ(spine.index, 1);
    // Bone links are pointers into the model's own bones array, in both directions, so they hold
    // only as long as that array stays in place.
    EXPECT_EQ(spine.parent, &m->bones[0]);
    EXPECT_EQ(m->bones[0].children[0], &m->bones[1]);
    EXPECT_STREQ(m->bones[0].childNames[0], "Spine");
    EXPECT_STREQ(spine.tag, "tag");
    EXPECT_EQ(spine.bindFlags, 7);
    EXPECT_EQ(spine.bindExtra1[2], 3.0f);
    EXPECT_EQ(spine.bindPosition[1], 1.0f);
    EXPECT_EQ(spine.bindMatrix.m[1][2], 9.0f);  // file row 2, column 1: transposed
    EXPECT_EQ(spine.bindMatrix.m[2][1], 6.0f);
    ASSERT_EQ(m->numAnimeSets, 1);
    EXPECT_STREQ(m->animeSets[0].name, "Stand");
    EXPECT_EQ(m->animeSets[0].value, 5);
    EXPECT_EQ(m->animeSets[0].numBoneTracks, 2);
    EXPECT_EQ(m->animeSets[0].boneTracks[1].positionKeys[1].y, 2.0f);
    EXPECT_EQ(m->animeSets[0].morphTracks[0].keys[0].weight, 0.25f);
    delete m;
}

// Each subset is {material, first triangle, count} and covers one unbroken run. In {0, 0, 1, 1, 0}
// material 0 runs over triangles 0 and 1, material 1 over 2 and 3, and material 0 again over 4:
// the last run is not merged with the first, so triangle order is kept. 255 is carried through
// like other values, and a mesh without triangles loads with no subsets.
TEST_F(ModelLoadTest, TrianglesMakeSubsetsOfEqualMaterialRuns) {
    struct Case {
        std::vector<uint8_t> materials;
        std::vector<MeshSubset> subsets;
    } cases[] = {
        {{0, 0, 1, 1, 0}, {{0, 0, 2}, {1, 2, 2}, {0, 4, 1}}},
        {{255}, {{255, 0, 1}}},
        {{2, 2, 2}, {{2, 0, 3}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        M3dFile f;
        f.meshes.push_back(Mesh("m", c.materials));
        C3DModel* m = Load(f);
        ASSERT_EQ(m->loaded, 1);
        const auto& subsets = m->meshes[0].subsets;
        ASSERT_EQ(subsets.size(), c.subsets.size());
        for (size_t i = 0; i < subsets.size(); ++i) {
            EXPECT_EQ(subsets[i]->material, c.subsets[i].material);
            EXPECT_EQ(subsets[i]->firstTriangle, c.subsets[i].firstTriangle);
            EXPECT_EQ(subsets[i]->triangleCount, c.subsets[i].triangleCount);
        }
        delete m;
    }
}

// In the expected flags the first value adds 1 for <High> and 2 for <Low>, so both give 3. The
// second follows <BB>, the third is 1 unless <select> clears it, the fourth follows <noshadow> and
// the fifth <after>. Leading '!' characters go as well, while bracketed parts such as [fixed] stay
// in the name. A tag is cut by its length from the front: "abc<BB>" loses four characters and
// leaves "BB>".
TEST_F(ModelLoadTest, NamePrefixesSetFlagsAndAreRemoved) {
    struct Case {
        const char* name;
        const char* after;
        MeshFlags flags;
    } cases[] = {
        {"<High><Low>rock", "rock", {3, 0, 1, 0, 0}},
        {"<Low>rock", "rock", {2, 0, 1, 0, 0}},
        {"<High>rock", "rock", {1, 0, 1, 0, 0}},
        {"<BB>tree", "tree", {0, 1, 1, 0, 0}},
        {"<select>weapon", "weapon", {0, 0, 0, 0, 0}},
        {"<noshadow>[fixed]AABB", "[fixed]AABB", {0, 0, 1, 1, 0}},
        {"<after>glass", "glass", {0, 0, 1, 0, 1}},
        {"<High><BB><after>!!x", "x", {1, 1, 1, 0, 1}},
        {"!!![rigid]Hips/capsule", "[rigid]Hips/capsule", {0, 0, 1, 0, 0}},
        {"abc<BB>", "BB>", {0, 1, 1, 0, 0}},  // found anywhere, but the first four are cut
    };
    for (const Case& c : cases) {
        M3dFile f;
        f.meshes.push_back(Mesh(c.name));
        f.meshes[0].baseName = MakeM3dName("<Low>base");  // stripped, but sets no flags
        C3DModel* m = Load(f);
        ASSERT_EQ(m->loaded, 1) << c.name;
        const C3DMesh& mesh = m->meshes[0];
        EXPECT_STREQ(mesh.name, c.after) << c.name;
        EXPECT_STREQ(mesh.baseName, "base") << c.name;
        // ExpectMeshFlags checks inside a helper, so the trace is what names the failing case.
        SCOPED_TRACE(c.name);
        ExpectMeshFlags(mesh, c.flags);
        delete m;
    }
}

TEST_F(ModelLoadTest, FilePrefixPlacesAnInstanceOfARegisteredModel) {
    M3dFile table = TwoBoneModel();
    C3DModel* tree = Load(table, "Chapter\\1\\tree.m3d");
    ASSERT_EQ(tree->loaded, 1);
    // The text after "<FILE/" is looked up while the block loads, so the tree has to be registered
    // before that.
    RegisterModel("tree", tree);
    M3dFile block;
    block.meshes.push_back(Mesh("<FILE/tree>tree01"));
    block.meshes.push_back(Mesh("<FILE/bush>bush01"));
    // Raising the whole placeholder mesh by 6 must show up as the origin of the placed instance,
    // since the mesh's vertices say where it stands.
    for (SkinVertex& v : block.meshes[0].vertices) v.position[1] += 6;
    C3DModel* m = Load(block);
    ASSERT_EQ(m->loaded, 1);
    const C3DMesh& placed = m->meshes[0];
    EXPECT_STREQ(placed.name, "tree01");
    ASSERT_NE(placed.subModel, nullptr);
    EXPECT_EQ(placed.subModel->isInstance, 1);
    // The instance shares the meshes of the registered model but has its own bones, so it can be
    // posed apart from it.
    EXPECT_EQ(placed.subModel->meshes, tree->meshes);
    EXPECT_NE(placed.subModel->bones, tree->bones);
    EXPECT_FLOAT_EQ(placed.subModelOrigin[1], 6.0f);
    EXPECT_STREQ(m->meshes[1].name, "bush01");
    EXPECT_EQ(m->meshes[1].subModel, nullptr);  // not registered: no sub-model, no failure
    // The block goes before the tree, because its instance still points at the tree's meshes.
    delete m;
    EXPECT_STREQ(tree->meshes[0].name, "body");  // the instance borrowed, never freed
    delete tree;
}

TEST_F(ModelLoadTest, MorphTargetsHoldDeltasAndLinkToTheirBase) {
    M3dFile f;
    f.meshes.push_back(Mesh("face"));
    M3dMesh mouth = Mesh("<High>mouthA");
    mouth.baseName = MakeM3dName("face");
    // Vertex 1 is (1, 1, 0) against (1, 0, 0) in the base, which leaves the delta (0, 1, 0). The
    // fourth vertex has no partner among the base's three, so it keeps (5, 5, 5).
    mouth.vertices = {Vertex(0, 1, 0), Vertex(1, 1, 0), Vertex(0, 1, 1), Vertex(5, 5, 5)};
    f.meshes.push_back(mouth);
    M3dMesh mouth2 = Mesh("mouthI");
    mouth2.baseName = MakeM3dName("face");
    f.meshes.push_back(mouth2);
    C3DModel* m = Load(f);
    ASSERT_EQ(m->loaded, 1);
    const C3DMesh& face = m->meshes[0];
    ASSERT_EQ(face.morphTargetCount, 2);
    // Targets are listed in file order, and each points back to its base through morphBase.
    EXPECT_EQ(face.morphTargets[0], &m->meshes[1]);
    EXPECT_EQ(face.morphTargets[1], &m->meshes[2]);
    EXPECT_EQ(m->meshes[1].morphBase, &face);
    const SkinVertex* delta = SourceVertices(m->meshes[1]);
    EXPECT_EQ(delta[1].position[0], 0.0f);
    EXPECT_EQ(delta[1].position[1], 1.0f);
    EXPECT_EQ(delta[3].position[0], 5.0f);  // beyond the base's vertices: unchanged
    EXPECT_EQ(delta[1].normal[1], 1.0f);    // normals stay as read
    delete m;
}

TEST_F(ModelLoadTest, AnEmptyBaseNameMakesNoMorphTarget) {
    M3dFile f;
    f.meshes.push_back(Mesh("<High>"));  // empty once the prefix is gone
    f.meshes.push_back(Mesh("rock"));
    C3DModel* m = Load(f);
    ASSERT_EQ(m->loaded, 1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(m->meshes[i].morphBase, nullptr);
        EXPECT_EQ(m->meshes[i].morphTargetCount, 0);
    }
    // Linking would have replaced the positions with differences; an x of 1 shows that rock kept
    // its own.
    EXPECT_EQ(SourceVertices(m->meshes[1])[1].position[0], 1.0f);
    delete m;
}

// The key is the model's folder plus the texture name with its extension replaced by .DDS, all in
// upper case, so Skin.png and SKIN.bmp meet in one entry. A name without an extension gets no
// entry. References count materials, not models: two per load here.
TEST_F(ModelLoadTest, TexturesAreSharedThroughTheCacheByUpperCaseKey) {
    M3dFile f;
    f.meshes.push_back(Mesh("m"));
    f.materials.push_back(Material("Skin.png"));
    f.materials.push_back(Material("SKIN.bmp"));
    f.materials.push_back(Material("noextension"));
    f.materials.push_back(Material("other.dds"));
    C3DModel* a = Load(f, "Agent\\Serka\\Player.m3d");
    ASSERT_EQ(a->loaded, 1);
    int skin = a->materials[0].cacheIndex;
    ASSERT_GE(skin, 0);
    EXPECT_EQ(a->materials[1].cacheIndex, skin);
    EXPECT_EQ(a->materials[1].texture, a->materials[0].texture);
    EXPECT_EQ(a->materials[2].cacheIndex, -1);
    EXPECT_STREQ(ModelTextureCache::Entry(skin).path, "AGENT\\SERKA\\SKIN.DDS");
    EXPECT_EQ(ModelTextureCache::Entry(skin).references, 2);
    C3DModel* b = Load(f, "Agent\\Serka\\Player.m3d");
    // The second model finds the existing entry and adds its two materials: 2 + 2 = 4.
    EXPECT_EQ(ModelTextureCache::Entry(skin).references, 4);
    EXPECT_EQ(gTexturesMade, 0);  // the files are not in any pack: entries with no texture
    delete a;
    EXPECT_EQ(ModelTextureCache::Entry(skin).references, 2);
    delete b;
    // At zero references the entry is emptied, path included, which frees the slot for another
    // texture.
    EXPECT_EQ(ModelTextureCache::Entry(skin).references, 0);
    EXPECT_STREQ(ModelTextureCache::Entry(skin).path, "");
}

TEST_F(ModelLoadTest, AFullCacheLeavesMaterialsWithoutTexture) {
    std::vector<C3DModel*> models;
    // Every model stays alive and uses a different name (t0, t1 and so on), so each one holds an
    // entry of its own until none is left.
    for (int i = 0; i < kTextureCacheEntries; ++i) {
        M3dFile f;
        f.materials.push_back(Material(("t" + std::to_string(i) + ".png").c_str()));
        models.push_back(Load(f, "Full\\m.m3d"));
        ASSERT_GE(models.back()->materials[0].cacheIndex, 0);
    }
    M3dFile f;
    f.materials.push_back(Material("one_more.png"));
    C3DModel* extra = Load(f, "Full\\m.m3d");
    // Running out of entries is not a load failure: the material just ends up with index -1 and a
    // null texture.
    EXPECT_EQ(extra->loaded, 1);
    EXPECT_EQ(extra->materials[0].cacheIndex, -1);
    EXPECT_EQ(extra->materials[0].texture, nullptr);
    delete extra;
    // The cache outlives the test, so these deletes are needed to give the entries back to the
    // tests that follow.
    for (C3DModel* m : models) delete m;
}

// Every case goes through the same checks: nothing read before the fault may remain, the usual
// calls must still work on the empty model, and the failure is logged once.
TEST_F(ModelLoadTest, MalformedFilesFailWithTheLogLineAndLeaveAnEmptyModel) {
    struct Case {
        const char* what;
        std::string image;
    } cases[] = {
        {"short header", std::string("MOR-3D", 6)},
        {"version 0.0", Image([] {
             M3dFile f = TwoBoneModel();
             f.major = f.minor = 0;
             return f;
         }())},
        {"truncated in the bones", Image(TwoBoneModel()).substr(0, Image(TwoBoneModel()).size() - 120)},
        {"file prefix without '>'", Image([] {
             M3dFile f;
             f.meshes.push_back(Mesh("ok"));
             // The bad name comes second, so a mesh that was already read has to be discarded too.
             f.meshes.push_back(Mesh("<FILE/tree"));
             return f;
         }())},
        {"morph target shorter than its base", Image([] {
             M3dFile f;
             f.meshes.push_back(Mesh("face"));
             M3dMesh t = Mesh("mouth");
             t.baseName = MakeM3dName("face");
             t.vertices.pop_back();
             // With its last vertex gone the target has only vertices 0 and 1. The indices are
             // kept within them, so that the length difference is the only thing wrong with the
             // file.
             t.indices = {0, 1, 0};
             f.meshes.push_back(t);
             return f;
         }())},
    };
    for (const Case& c : cases) {
        C3DModel* m = new C3DModel;
        m->LoadImage("Agent\\Bad\\Bad.m3d", reinterpret_cast<const uint8_t*>(c.image.data()), c.image.size());
        EXPECT_EQ(m->loaded, 0) << c.what;
        EXPECT_EQ(m->numMeshes, 0) << c.what;
        EXPECT_EQ(m->meshes, nullptr) << c.what;
        EXPECT_EQ(m->numMaterials + m->numBones + m->numAnimeSets, 0) << c.what;
        // A failed model is safe to use.
        m->SetAnime(0, "Stand", 0, 1);
        m->UpdatePose();
        m->SetMeshVisible("ok", 0);
        delete m;
    }
    std::string expected = "ファイルAgent\\Bad\\Bad.m3dの読み込みに失敗.\r\n";
    std::string log = LogText();
    size_t count = 0;
    // Counts the occurrences, so a case that logs nothing or logs twice changes the total of five.
    for (size_t at = log.find(expected); at != std::string::npos; at = log.find(expected, at + 1)) ++count;
    EXPECT_EQ(count, sizeof cases / sizeof cases[0]);
    // A file that cannot be found goes through Load rather than LoadImage, and must end in the
    // same state with the same log line.
    C3DModel missing;
    missing.Load("Agent\\Nowhere\\None.m3d");
    EXPECT_EQ(missing.loaded, 0);
    EXPECT_NE(LogText().find("ファイルAgent\\Nowhere\\None.m3dの読み込みに失敗.\r\n"), std::string::npos);
}

TEST_F(ModelLoadTest, MotionBlurModelsGetHistoryBuffersOnlyWithTheSetting) {
    // Without the application's settings the MotionBlur setting reads as off.
    C3DModel m;
    // Set before LoadImage, since the history buffers are decided during the load. The model's
    // flag alone is not enough; the setting has to be on as well.
    m.motionBlur = 1;
    std::string image = Image(TwoBoneModel());
    m.LoadImage("a\\b.m3d", reinterpret_cast<const uint8_t*>(image.data()), image.size());
    ASSERT_EQ(m.loaded, 1);
    EXPECT_EQ(m.meshes[0].historyVB[0], nullptr);
}
