// Model objects: the registry, instances, the shared texture cache and its use from loader
// threads while the game thread deletes models.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "AppFixture.h"
#include "ModelFixtures.h"
#include "engine/App.h"
#include "engine/graphics/Graphics.h"
#include "engine/model/C3DModel.h"
#include "engine/model/MeshDeclaration.h"
#include "engine/model/ModelContext.h"
#include "engine/model/ModelRegistry.h"
#include "engine/model/ModelTextureCache.h"

using namespace fixtures;

namespace {

// Checks what models own and share when they are registered, loaded, instanced and deleted, using
// images built in memory and texture functions that only count. ModelObjectsTest hands
// CountedTexture and CountedRelease to the texture cache, so gLive rises with each creation, falls
// with each release and ends at 0 when they balance. The tests also read the cache's reference
// counts and C3DMesh::MeshCount(), which outlive a single test, so a test must delete its models
// before it ends. gLive is atomic because textures can be created on loader threads while the game
// thread releases others.
std::atomic<int> gLive{0};
// Returns the same non-null address on every call, with no object behind it, so nothing may
// dereference the result. Tests tell textures apart by cache entry and path, not by this pointer.
gpu::Texture* CountedTexture(const uint8_t*, size_t) {
    gLive += 1;
    return reinterpret_cast<gpu::Texture*>(static_cast<uintptr_t>(0x2000));
}
void CountedRelease(gpu::Texture*) {
    gLive -= 1;
}

class ModelObjectsTest : public ::testing::Test {
protected:
    // The counting functions go in before a test loads its first model; a texture created earlier
    // would be released without having been counted.
    void SetUp() override {
        ModelTextureCache::SetTextureFunctions(CountedTexture, CountedRelease);
        ModelRegistry::Clear();
        gLive = 0;
    }
    void TearDown() override {
        ModelTextureCache::SetTextureFunctions(nullptr, nullptr);
        ModelRegistry::Clear();
    }
};

// The caller owns the returned model. It comes back even when the loader refuses the image, so a
// test that depends on the load checks loaded itself.
C3DModel* LoadImageModel(const std::string& image, const char* path) {
    C3DModel* m = new C3DModel;
    m->LoadImage(path, reinterpret_cast<const uint8_t*>(image.data()), image.size());
    return m;
}

}  // namespace

TEST_F(ModelObjectsTest, RegistryHoldsAtMost256ModelsAndFindsTheFirstMatch) {
    C3DModel a, b;
    RegisterModel("tree", &a);
    RegisterModel("tree", &b);
    EXPECT_EQ(ModelRegistry::Find("tree"), &a);
    EXPECT_EQ(ModelRegistry::Find("Tree"), nullptr);
    // The two trees already take two entries, so counting from 2 fills the table exactly to its
    // limit.
    for (int i = 2; i < kModelRegistryEntries; ++i) RegisterModel("filler", &b);
    EXPECT_EQ(ModelRegistry::Count(), kModelRegistryEntries);
    // A full registry drops the new entry: the count stays and the name is not found.
    RegisterModel("late", &a);
    EXPECT_EQ(ModelRegistry::Count(), kModelRegistryEntries);
    EXPECT_EQ(ModelRegistry::Find("late"), nullptr);
    ModelRegistry::Clear();
    EXPECT_EQ(ModelRegistry::Find("tree"), nullptr);
}

TEST_F(ModelObjectsTest, InstancesShareMeshesAndCopyTheSkeleton) {
    C3DModel* source = LoadImageModel(Image(TwoBoneModel()), "Map\\tree.m3d");
    ASSERT_EQ(source->loaded, 1);
    // Set to something other than 0 so that the 0 expected in the instance proves the field is not
    // copied.
    source->version = 102;
    C3DModel* instance = new C3DModel;
    instance->Instance(source);
    EXPECT_EQ(instance->loaded, 1);
    EXPECT_EQ(instance->isInstance, 1);
    EXPECT_EQ(instance->version, 0);  // not copied
    EXPECT_EQ(instance->meshes, source->meshes);
    EXPECT_EQ(instance->materials, source->materials);
    EXPECT_EQ(instance->animeSets, source->animeSets);
    ASSERT_EQ(instance->numBones, 2);
    EXPECT_NE(instance->bones, source->bones);
    EXPECT_EQ(instance->bones[1].parent, &instance->bones[0]);  // linked among its own bones
    EXPECT_EQ(instance->bones[0].children[0], &instance->bones[1]);
    EXPECT_NE(instance->bones[0].childNames[0], source->bones[0].childNames[0]);
    EXPECT_STREQ(instance->bones[0].childNames[0], "Spine");
    EXPECT_EQ(instance->bones[1].bindMatrix.m[1][2], source->bones[1].bindMatrix.m[1][2]);
    EXPECT_EQ(instance->bones[1].bindFlags, 7);
    // The instance poses its own skeleton.
    instance->SetAnime(0, "Stand", 10, 1);
    // Time 10 falls on the fixture's second position key {10, 1, 2, 3}, so x becomes 1 in the
    // instance while the source stays at its bind position 0.
    instance->UpdatePose();
    EXPECT_EQ(instance->bones[0].position[0], 1.0f);
    EXPECT_EQ(source->bones[0].position[0], 0.0f);
    // Kept in a local because the materials are gone once the source is deleted, yet the entry is
    // still checked after that.
    int cache = source->materials[0].cacheIndex;
    delete instance;
    EXPECT_STREQ(source->meshes[0].name, "body");
    EXPECT_EQ(ModelTextureCache::Entry(cache).references, 1);
    delete source;
    EXPECT_EQ(ModelTextureCache::Entry(cache).references, 0);
}

TEST_F(ModelObjectsTest, ASharedTextureIsReleasedWithTheLastMaterial) {
    std::string image = Image(TwoBoneModel());
    C3DModel* a = LoadImageModel(image, "Same\\a.m3d");
    C3DModel* b = LoadImageModel(image, "Same\\b.m3d");
    // Both models lie in the folder Same and name skin.png, so they resolve to one entry, stored
    // as the upper-case path with a .DDS extension.
    int entry = a->materials[0].cacheIndex;
    EXPECT_EQ(b->materials[0].cacheIndex, entry);
    EXPECT_EQ(ModelTextureCache::Entry(entry).references, 2);
    delete a;
    EXPECT_STREQ(ModelTextureCache::Entry(entry).path, "SAME\\SKIN.DDS");
    delete b;
    EXPECT_EQ(ModelTextureCache::Entry(entry).references, 0);
    EXPECT_STREQ(ModelTextureCache::Entry(entry).path, "");
    ModelTextureCache::Release(-1);  // no entry: ignored
    ModelTextureCache::Release(256);
    ModelTextureCache::Release(entry);  // already free: stays free
    EXPECT_EQ(ModelTextureCache::Entry(entry).references, 0);
}

TEST_F(ModelObjectsTest, LoaderThreadsAndGameThreadDeletesKeepTheCacheConsistent) {
    // Loader threads load under the load lock, as the block loaders do; the game thread
    // deletes finished models without it. Afterwards every entry is free again.
    M3dFile f = TwoBoneModel();
    // The names repeat as tex0, tex1, tex2, tex0, tex1, tex2, so each model refers to the same
    // texture through two materials and its deletion has to give back both references.
    for (int i = 0; i < 6; ++i)
        f.materials.push_back(Material(("tex" + std::to_string(i % 3) + ".png").c_str()));
    const std::string image = Image(f);
    std::mutex loadLock, doneLock;
    std::vector<C3DModel*> done;
    std::atomic<int> loaded{0};
    const int kThreads = 4, kPerThread = 40;
    std::vector<std::thread> loaders;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it; everything else is shared
        // by reference and must outlive the threads.
        loaders.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                C3DModel* m = new C3DModel;
                {
                    // Released before doneLock is taken, so no thread holds both locks and they
                    // cannot deadlock.
                    std::lock_guard<std::mutex> hold(loadLock);
                    m->LoadImage(t % 2 ? "Chapter\\1\\Map_Aa.m3d" : "Chapter\\2\\Map_Ab.m3d",
                                 reinterpret_cast<const uint8_t*>(image.data()), image.size());
                }
                loaded += m->loaded;
                std::lock_guard<std::mutex> hold(doneLock);
                done.push_back(m);
            }
        });
    }
    int deleted = 0;
    // Counts deletions up to 4 * 40 = 160 instead of stopping at an empty list, which may only
    // mean that the loaders are behind.
    while (deleted < kThreads * kPerThread) {
        C3DModel* m = nullptr;
        {
            std::lock_guard<std::mutex> hold(doneLock);
            if (!done.empty()) {
                m = done.back();
                done.pop_back();
            }
        }
        if (m) {
            // Deleted after doneLock is released, so that deletions really overlap with loads and
            // with other threads adding models.
            delete m;
            ++deleted;
        } else {
            std::this_thread::yield();
        }
    }
    // Destroying a std::thread that is still joinable ends the program, so the join is needed even
    // though every model has arrived.
    for (std::thread& t : loaders) t.join();
    EXPECT_EQ(loaded, kThreads * kPerThread);
    for (int i = 0; i < kTextureCacheEntries; ++i) {
        EXPECT_EQ(ModelTextureCache::Entry(i).references, 0) << i;
    }
    EXPECT_EQ(gLive, 0);
    EXPECT_EQ(C3DMesh::MeshCount(), 0);
}

class MeshDeclarations : public AppFixture {};

TEST_F(MeshDeclarations, MadeByTheFirstMeshWhileTheDeviceExistsAndFreedByTheLast) {
    App* app = app_;
    app->graphics = new Graphics;
    SetModelContext(nullptr, app->graphics);
    // A mesh left over from another test would keep the counter above 0, and the declarations
    // would not be made below.
    ASSERT_EQ(C3DMesh::MeshCount(), 0);
    C3DMesh* early = new C3DMesh;  // no device yet: nothing made
    EXPECT_EQ(C3DMesh::SkinDeclaration(), nullptr);
    // Only a mesh made while the counter is 0 makes them: the device appearing later is not enough.
    app->graphics->device = reinterpret_cast<gpu::Device*>(&temp_);
    C3DMesh* second = new C3DMesh;
    EXPECT_EQ(C3DMesh::SkinDeclaration(), nullptr);
    // Both meshes have to go: only with the counter back at 0 can the next mesh make the
    // declarations.
    delete second;
    delete early;
    EXPECT_EQ(C3DMesh::MeshCount(), 0);
    C3DMesh* first = new C3DMesh;
    C3DMesh* other = new C3DMesh;
    const MeshDeclaration* skin = C3DMesh::SkinDeclaration();
    ASSERT_NE(skin, nullptr);
    // The bone indices take 4 bytes at offset 28, which leaves 52 - 32 = 20 bytes for the last two
    // elements: a normal of three floats and a uv of two.
    EXPECT_EQ(skin->stride, 52u);
    ASSERT_EQ(skin->elements.size(), 5u);
    EXPECT_EQ(skin->elements[2].offset, 28);
    EXPECT_EQ(skin->elements[2].type, MeshVertexElement::kUByte4);
    EXPECT_EQ(C3DMesh::DrawDeclaration()->stride, 32u);
    EXPECT_EQ(C3DMesh::DrawDeclaration()->elements[2].offset, 24);
    EXPECT_EQ(C3DMesh::ColorDeclaration()->elements[1].type, MeshVertexElement::kColor);
    EXPECT_EQ(C3DMesh::ColorDeclaration()->elements[2].offset, 20);
    delete first;
    EXPECT_EQ(C3DMesh::SkinDeclaration(), skin);  // kept while a mesh is left
    delete other;
    EXPECT_EQ(C3DMesh::SkinDeclaration(), nullptr);
    // Cleared before the fixture's TearDown, so that nothing there can use the address of temp_ as
    // a device.
    app->graphics->device = nullptr;  // not a real device
}
