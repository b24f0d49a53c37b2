// Cloth of models on a real Bullet world: the generated heroine's skirt pinned to her hip
// object, the Golem's cape, group switches, wind on the skirt only, welded seams, hostile
// meshes and release.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "engine/App.h"
#include "engine/model/C3DModel.h"
#include "engine/model/MeshBuffer.h"
#include "engine/physics/C3DPhyobj.h"
#include "engine/physics/Physics.h"
#include "model/ModelFixtures.h"
#include "platform/os/FileSystem.h"
#include "platform/physics/Actor.h"
#include "platform/physics/Cloth.h"
#include "platform/physics/PhysMath.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"
#include "platform/physics/UserRaycastReport.h"

namespace {

// Pack paths are written with backslashes, which are ordinary name characters on some systems, so
// they become slashes before the path is joined to the game directory.
std::string PackFile(const char* packPath) {
    std::string p = packPath;
    for (char& c : p) {
        if (c == '\\')
            c = '/';
    }
    return std::string(QM_GAME_DIR) + "/../content/QM_Pack/" + p;
}

phys::Vec3 At(const DrawVertex& v) {
    return phys::Vec3{v.position[0], v.position[1], v.position[2]};
}

bool Finite(const ClothData& c) {
    for (int32_t i = 0; i < c.numVertices; ++i) {
        for (int k = 0; k < 3; ++k) {
            if (!std::isfinite(c.vertices[i].position[k]) || !std::isfinite(c.vertices[i].normal[k]))
                return false;
        }
    }
    return true;
}

class ClothModels : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_TRUE(StartPhysics());
    }
    void TearDown() override {
        // Models go before the application, because releasing their actors and cloths needs the
        // physics scene that the application holds.
        for (C3DModel* m : models_) delete m;
        AppFixture::TearDown();
    }
    C3DModel* FromImage(const std::string& image, bool enemy, const char* path = "Test\\cloth.m3d",
                        bool makeCloth = true) {
        // The fixture keeps its own copy of the image, so the bytes given to LoadImage do not
        // depend on the caller's string.
        images_.push_back(image);
        auto* model = new C3DModel;
        // The model is registered before it is loaded, so TearDown deletes it even when loading
        // fails and null is returned.
        models_.push_back(model);
        model->LoadImage(path, reinterpret_cast<const uint8_t*>(images_.back().data()),
                         images_.back().size());
        if (model->loaded != 1)
            return nullptr;
        // The order matters from here on: the pose places the bones, the physics objects are made
        // from the posed model, and the cloth comes last because its pins look for those objects.
        model->SetAnime(0, "Init", 0, 1);
        model->UpdatePose();
        strcpy(model->shapeName, enemy ? "ENEMY_0" : "PLAYER");
        model->isEnemy = enemy;
        model->CreatePhyobjs();
        // A test that damages a loaded mesh passes false and calls CreateCloth itself afterwards.
        if (makeCloth)
            model->CreateCloth();
        return model;
    }
    C3DModel* Generated(const char* packPath, bool enemy) {
        std::string image;
        if (!os::ReadWholeFile(PackFile(packPath), image))
            return nullptr;
        return FromImage(image, enemy, packPath);
    }
    // Places the model's objects and runs one frame (two sub-steps).
    void Frame(C3DModel& model, const float* at, const gpu::Quaternion& q) {
        // Pose, objects, actors and simulation depend on each other in this order. Simulating
        // before the actors are moved would leave the pins one frame behind the model.
        model.UpdatePose();
        model.PlacePhyobjs(at, q);
        model.MovePhyobjActors();
        Scene().Simulate(1.0f / 60.0f);
    }
    static C3DMesh* FindMesh(C3DModel& model, const char* name) {
        for (int32_t i = 0; i < model.numMeshes; ++i) {
            if (strcmp(model.meshes[i].name, name) == 0)
                return &model.meshes[i];
        }
        return nullptr;
    }
    static C3DPhyobj* Object(C3DModel& model, const char* name) {
        for (C3DPhyobj* o : model.phyobjs) {
            if (strcmp(o->name, name) == 0)
                return o;
        }
        return nullptr;
    }
    // The mesh's cloth data must exist, as it is dereferenced here, so tests check mesh.cloth
    // before calling this.
    static phys::Cloth* ClothOf(C3DMesh& mesh) { return static_cast<phys::Cloth*>(mesh.cloth->cloth); }
    // The scene is looked up on each call because CreateScene can replace it. It needs
    // app_->physics, so the test that deletes the physics does not use Frame.
    phys::Scene& Scene() { return *app_->physics->scene; }

    std::vector<C3DModel*> models_;
    std::vector<std::string> images_;
};

TEST_F(ClothModels, TheSkirtFollowsTheHipObjectAlongAPathAndTurning) {
    C3DModel* model = Generated("Agent\\Serka\\Player.m3d", false);
    if (!model)
        GTEST_SKIP() << "demo content not generated";
    C3DMesh* skirt = FindMesh(*model, "[cloth]skirt");
    ASSERT_NE(skirt, nullptr);
    ASSERT_EQ(skirt->isCloth, 1);
    ASSERT_NE(skirt->cloth, nullptr);
    ASSERT_NE(skirt->cloth->cloth, nullptr);
    ClothData& c = *skirt->cloth;
    EXPECT_EQ(c.group, 3);
    EXPECT_EQ(ClothOf(*skirt)->Group(), 3u);
    EXPECT_NE(c.drawVB[0], nullptr);
    C3DPhyobj* hips = Object(*model, "Hips");
    ASSERT_TRUE(hips && hips->actor);

    // The pinned vertices and their points in the hip shape's frame, as made.
    std::vector<std::pair<uint32_t, phys::Vec3>> pinned;
    // Taken before the first simulated frame, while the vertices still lie where the pins were
    // made.
    phys::Pose start = hips->actor->GetShape().GlobalPose();
    for (const MeshSubset* s : skirt->subsets) {
        if (!strstr(model->materials[s->material].name, "[pin]"))
            continue;
        // Triangle numbers become index positions by a factor of three: a subset starting at
        // triangle 2 with 4 triangles covers positions 6 to 17. A vertex shared by several
        // triangles is listed once for each, which is also how PinCount counts.
        for (int32_t at = 3 * s->firstTriangle; at < 3 * (s->firstTriangle + s->triangleCount); ++at) {
            uint32_t v = c.indices[at];
            pinned.push_back(
                {v, phys::InverseRotate(start.orientation, phys::Sub(At(c.vertices[v]), start.position))});
        }
    }
    ASSERT_FALSE(pinned.empty());
    EXPECT_EQ(ClothOf(*skirt)->PinCount(), uint32_t(pinned.size()));

    for (int frame = 0; frame < 120; ++frame) {
        float t = float(frame) / 60.0f;
        const float at[3] = {2.0f * t, 0.0f, std::sin(t * 2.0f)};
        // The quaternion holds half the angle, so the model turns about y by t radians, nearly 2
        // by the last frame, while it moves along a winding path.
        gpu::Quaternion q{0, std::sin(t * 0.5f), 0, std::cos(t * 0.5f)};
        Frame(*model, at, q);
        phys::Pose pose = hips->actor->GetShape().GlobalPose();
        for (const auto& p : pinned) {
            // The stored local point is carried by the shape's pose after the step, so both the
            // travel and the turning of the hips must reach the vertex.
            phys::Vec3 want = phys::Add(pose.position, phys::Rotate(pose.orientation, p.second));
            ASSERT_LT(phys::Length(phys::Sub(At(c.vertices[p.first]), want)), 1e-3f) << "frame " << frame;
        }
        ASSERT_TRUE(Finite(c)) << "frame " << frame;
        // The highest pin is found anew each frame, and no vertex may rise above it by more than a
        // millimetre-sized margin of 0.001, so the skirt must not flip up over the hips.
        float topOfPins = -1e9f;
        for (const auto& p : pinned) topOfPins = std::max(topOfPins, c.vertices[p.first].position[1]);
        for (int32_t v = 0; v < c.numVertices; ++v) ASSERT_LE(c.vertices[v].position[1], topOfPins + 1e-3f);
    }
    EXPECT_EQ(c.numVertices, skirt->numVertices);
    EXPECT_NE(c.dirtyFlags, 0);
}

TEST_F(ClothModels, WeldedSeamVerticesMoveTogetherAndKeepTheirTextureCoordinates) {
    C3DModel* model = Generated("Agent\\Serka\\Player.m3d", false);
    if (!model)
        GTEST_SKIP() << "demo content not generated";
    C3DMesh* skirt = FindMesh(*model, "[cloth]skirt");
    ASSERT_TRUE(skirt && skirt->cloth && skirt->cloth->cloth);
    // The source buffer still has the vertices as loaded, so it serves both to find the seam and
    // as the reference for the texture coordinates.
    const auto* source = static_cast<const SkinVertex*>(skirt->sourceVB->LockRead());
    std::vector<std::pair<int, int>> seam;
    for (int a = 0; a < skirt->numVertices; ++a) {
        for (int b = a + 1; b < skirt->numVertices; ++b) {
            // The sum of the differences along the axes is compared with 0.0001, so vertices at
            // the same place count as a seam pair whatever their texture coordinates are.
            float d = 0;
            for (int k = 0; k < 3; ++k) d += std::fabs(source[a].position[k] - source[b].position[k]);
            if (d < 1e-4f)
                seam.push_back({a, b});
        }
    }
    ASSERT_FALSE(seam.empty()) << "the generated skirt has a texture seam";
    const float at[3] = {0, 0, 0};
    for (int frame = 0; frame < 60; ++frame) {
        // Wind keeps the cloth moving, so the pairs are compared after real motion and not just in
        // their starting places.
        model->SetSkirtWind(6.0f, 0, 0);
        Frame(*model, at, gpu::Quaternion::Identity());
    }
    const ClothData& c = *skirt->cloth;
    bool uvDiffers = false;
    for (const auto& p : seam) {
        // Welded vertices take their position from one shared node, which is why the tolerance can
        // be far tighter than for the pins.
        EXPECT_LT(phys::Length(phys::Sub(At(c.vertices[p.first]), At(c.vertices[p.second]))), 1e-6f);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(c.vertices[p.first].uv[k], source[p.first].uv[k]);
            EXPECT_EQ(c.vertices[p.second].uv[k], source[p.second].uv[k]);
        }
        // At least one pair must differ in u. Otherwise the checks above would also pass if one
        // vertex's coordinates had been copied to its partner.
        uvDiffers = uvDiffers || c.vertices[p.first].uv[0] != c.vertices[p.second].uv[0];
    }
    EXPECT_TRUE(uvDiffers);
}

TEST_F(ClothModels, GroupSwitchesAndWindReachOnlyTheirCloth) {
    C3DModel* heroine = Generated("Agent\\Serka\\Player.m3d", false);
    C3DModel* golem = Generated("Agent\\Golem\\Golem.m3d", true);
    if (!heroine || !golem)
        GTEST_SKIP() << "demo content not generated";
    C3DMesh* skirt = FindMesh(*heroine, "[cloth]skirt");
    C3DMesh* cape = FindMesh(*golem, "[cloth]cape");
    ASSERT_TRUE(skirt && skirt->cloth && skirt->cloth->cloth);
    ASSERT_TRUE(cape && cape->cloth && cape->cloth->cloth);
    EXPECT_EQ(ClothOf(*cape)->Group(), 15u);
    // Repeated flags as every frame gives them, and switches between them.
    for (int32_t on : {0, 0, 1, 1, 0, 2, 2, 0}) {
        EXPECT_TRUE(golem->SetClothFlag(on));
        EXPECT_EQ(ClothOf(*cape)->Group(), on ? 15u : uint32_t(kClothOffGroup)) << "flag " << on;
        EXPECT_EQ(ClothOf(*skirt)->Group(), 3u);
    }
    // The cape is switched on first, so the instance's flag of 0 below is a real change.
    EXPECT_TRUE(golem->SetClothFlag(1));
    // An instance shares the meshes and so their cloths: its flag reaches them, and the
    // source's next flag must reach them again.
    {
        C3DModel instance;
        instance.Instance(golem);
        EXPECT_TRUE(instance.SetClothFlag(0));
        EXPECT_EQ(ClothOf(*cape)->Group(), uint32_t(kClothOffGroup));
        // The golem's own last flag was already 1. If it skipped the call because its own value
        // had not changed, the cape would stay in the off group where the instance put it.
        EXPECT_TRUE(golem->SetClothFlag(1));
        EXPECT_EQ(ClothOf(*cape)->Group(), 15u);
    }

    EXPECT_TRUE(heroine->SetSkirtWind(5, 0, 0));
    // The call succeeds on a model without a skirt, and the check on the cape shows that it had no
    // effect there.
    EXPECT_TRUE(golem->SetSkirtWind(5, 0, 0));
    EXPECT_EQ(ClothOf(*skirt)->WindAcceleration().x, 5.0f);
    EXPECT_EQ(ClothOf(*cape)->WindAcceleration().x, 0.0f);  // not the skirt
}

TEST_F(ClothModels, SelectionAndHostileMeshesGiveNoClothAndDrawAsOrdinaryMeshes) {
    using namespace fixtures;
    M3dFile f;
    f.materials.push_back(Material("", "plain"));
    f.materials.push_back(Material("", "[pin]ThisTargetNameIsFortyCharactersLong__"));
    f.bones.push_back(Bone("Hips", "", {}, 0, 0, 0));
    // The fixture mesh gets one triangle per listed material, each over the same vertices 0 to 2,
    // with indices of the given width.
    auto add = [&f](const char* name, int bits, std::vector<uint8_t> mats) {
        M3dMesh m = Mesh(name, mats, bits);
        f.meshes.push_back(m);
        return f.meshes.size() - 1;
    };
    add("[clothEx]cape", 32, {0});
    // The cloth tag counts at the start of a name. Here it follows another tag, so the mesh stays
    // an ordinary one.
    add("[rigid]Hips/sphere[cloth]x", 32, {0});
    add("[cloth]narrow", 16, {0, 1});  // 16-bit: widened, gets cloth; its pin names no object
    add("[cloth]badindex", 32, {0});
    add("[cloth]empty", 32, {0});
    add("[cloth]farmaterial", 32, {1});
    C3DModel* model = FromImage(Image(f), false, "Test\\cloth.m3d", false);
    ASSERT_NE(model, nullptr);
    // The reader refuses such files; a damaged buffer in memory must still be caught.
    C3DMesh* badIndex = FindMesh(*model, "[cloth]badindex");
    static_cast<uint32_t*>(badIndex->indexBuffer->Lock())[2] = 7;  // past its three vertices
    FindMesh(*model, "[cloth]empty")->numTriangles = 0;
    // The two materials are numbers 0 and 1. Unlike a bad index, a bad material costs the mesh its
    // pins but not its cloth, as the last checks show.
    FindMesh(*model, "[cloth]farmaterial")->subsets[0]->material = 9;  // past the materials
    model->CreateCloth();
    EXPECT_EQ(FindMesh(*model, "[clothEx]cape")->isCloth, 0);
    EXPECT_EQ(FindMesh(*model, "[rigid]Hips/sphere[cloth]x")->isCloth, 0);
    for (const char* name : {"[cloth]badindex", "[cloth]empty"}) {
        C3DMesh* m = FindMesh(*model, name);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->isCloth, 0) << name;
        EXPECT_EQ(m->cloth, nullptr) << name;
        // With isCloth at 0 the update must not reach for the cloth data, which is null here.
        m->UpdateVertices(1);  // the ordinary path, no cloth buffers needed
    }
    C3DMesh* narrow = FindMesh(*model, "[cloth]narrow");
    ASSERT_TRUE(narrow->isCloth && narrow->cloth && narrow->cloth->cloth);
    EXPECT_EQ(ClothOf(*narrow)->PinCount(), 0u);
    // Positions 3 to 5 are the second triangle. Had the 16-bit indices 0 and 1 been read as one
    // 32-bit number, a little-endian machine would see 65536 instead of 0.
    EXPECT_EQ(narrow->cloth->indices[3], 0u);
    EXPECT_EQ(narrow->cloth->indices[5], 2u);
    C3DMesh* far = FindMesh(*model, "[cloth]farmaterial");
    ASSERT_TRUE(far->isCloth && far->cloth && far->cloth->cloth);
    EXPECT_EQ(ClothOf(*far)->PinCount(), 0u);
}

TEST_F(ClothModels, ASubsetPastTheTrianglesPinsNothing) {
    using namespace fixtures;
    M3dFile f;
    f.materials.push_back(Material("", "[pin]Hips"));
    f.bones.push_back(Bone("Hips", "", {}, 0, 0, 0));
    // The pin's target exists as a physics object, so a pin count of zero can be put down to the
    // subset's range and not to a missing name.
    f.meshes.push_back(Mesh("[rigid]Hips/sphere", {0}, 16));
    f.meshes.push_back(Mesh("[cloth]sheet", {0}, 32));
    std::string image = Image(f);
    images_.push_back(image);
    auto* model = new C3DModel;
    models_.push_back(model);
    model->LoadImage("Test\\pin.m3d", reinterpret_cast<const uint8_t*>(image.data()), image.size());
    ASSERT_EQ(model->loaded, 1);
    C3DMesh* sheet = FindMesh(*model, "[cloth]sheet");
    // Five triangles would need 15 indices where the mesh has 3. It is set before CreateCloth,
    // which reads the subsets to make the pins.
    sheet->subsets[0]->triangleCount = 5;  // beyond the mesh's one triangle
    model->UpdatePose();
    model->CreatePhyobjs();
    model->CreateCloth();
    ASSERT_TRUE(sheet->isCloth && sheet->cloth && sheet->cloth->cloth);
    // The subset is refused as a whole: its first triangle is valid, yet even that one is not
    // pinned.
    EXPECT_EQ(ClothOf(*sheet)->PinCount(), 0u);
    // The true count is put back before TearDown deletes the model.
    sheet->subsets[0]->triangleCount = 1;
}

TEST_F(ClothModels, AVertexPinnedByTwoSubsetsFollowsTheLaterObject) {
    using namespace fixtures;
    M3dFile f;
    f.materials.push_back(Material("", "[pin]Hips"));
    // The object's name ends at the slash, so this pin goes to Leg.
    f.materials.push_back(Material("", "[pin]Leg/rest"));
    f.bones.push_back(Bone("Hips", "", {"Leg"}, 0, 0, 0));
    f.bones.push_back(Bone("Leg", "Hips", {}, 0, 0, 0));
    f.meshes.push_back(Mesh("[rigid]Hips/sphere", {0}, 16));
    f.meshes.push_back(Mesh("[rigid]Leg/sphere", {0}, 16));
    f.meshes.push_back(Mesh("[cloth]sheet", {0, 1}, 32));  // both triangles over vertices 0..2
    C3DModel* model = FromImage(Image(f), false);
    ASSERT_NE(model, nullptr);
    C3DMesh* sheet = FindMesh(*model, "[cloth]sheet");
    ASSERT_TRUE(sheet && sheet->cloth && sheet->cloth->cloth);
    EXPECT_EQ(ClothOf(*sheet)->PinCount(), 6u);  // once per index position
    C3DPhyobj* hips = Object(*model, "Hips");
    C3DPhyobj* leg = Object(*model, "Leg");
    ASSERT_TRUE(hips && hips->actor && leg && leg->actor);
    phys::Vec3 start = At(sheet->cloth->vertices[1]);
    phys::Vec3 l = leg->actor->GlobalPosition(), h = hips->actor->GlobalPosition();
    // The objects move half a unit in opposite directions, so the vertex shows which pin won: +0.5
    // for the leg, -0.5 for the hips, and about 0 if the two were averaged.
    leg->actor->SetGlobalPosition(phys::Vec3{l.x + 0.5f, l.y, l.z});
    hips->actor->SetGlobalPosition(phys::Vec3{h.x - 0.5f, h.y, h.z});
    // Simulate is called directly because Frame would put both objects back where the pose has
    // them.
    Scene().Simulate(1.0f / 60.0f);
    phys::Vec3 now = At(sheet->cloth->vertices[1]);
    EXPECT_NEAR(now.x, start.x + 0.5f, 1e-4f);
    EXPECT_NEAR(now.y, start.y, 1e-4f);
}

TEST_F(ClothModels, DeletingAModelLeavesNoClothOrPinAndRaysStillMeetTheHips) {
    C3DModel* model = Generated("Agent\\Serka\\Player.m3d", false);
    if (!model)
        GTEST_SKIP() << "demo content not generated";
    const float at[3] = {0, 0, 0};
    for (int frame = 0; frame < 10; ++frame) Frame(*model, at, gpu::Quaternion::Identity());
    EXPECT_EQ(Scene().ClothCount(), 1u);

    // A ray from the front through the skirt meets the hip capsule behind it.
    struct Nearest : phys::UserRaycastReport {
        bool onHit(const phys::RaycastHit& hit) override {
            // Hits may arrive in any order, so the nearest so far is kept, and returning true asks
            // for the remaining ones. Starting at infinity lets the first hit count.
            if (hit.distance < distance) {
                distance = hit.distance;
                // An actor may have no name, and building a std::string from a null pointer is
                // undefined.
                name = hit.shape->GetActor().Name() ? hit.shape->GetActor().Name() : "";
                shape = hit.shape;
            }
            return true;
        }
        float distance = INFINITY;
        std::string name;
        phys::Shape* shape = nullptr;
    } report;
    Scene().RaycastAllShapes(phys::Ray{phys::Vec3{0, 0.56f, 3}, phys::Vec3{0, 0, -1}}, report);
    C3DPhyobj* hips = Object(*model, "Hips");
    ASSERT_TRUE(hips && hips->actor);
    // Comparing the shape's address is stricter than comparing names, and it also shows that the
    // skirt in front did not stop the ray.
    EXPECT_EQ(report.shape, &hips->actor->GetShape());

    // The list is emptied before the delete, or TearDown would delete the same model again.
    models_.clear();
    delete model;
    EXPECT_EQ(Scene().ClothCount(), 0u);
    EXPECT_EQ(Scene().SoftBodyCount(), 0u);
}

TEST_F(ClothModels, ASecondStageStartsClothMovesAndAReleasedSceneLeavesTheMeshSafe) {
    C3DModel* first = Generated("Agent\\Serka\\Player.m3d", false);
    if (!first)
        GTEST_SKIP() << "demo content not generated";
    C3DMesh* skirt = FindMesh(*first, "[cloth]skirt");
    ASSERT_TRUE(skirt && skirt->cloth && skirt->cloth->cloth);
    ASSERT_TRUE(app_->physics->CreateScene());  // the old scene and its cloth go
    // The mesh keeps its cloth data but the pointer to the cloth inside it is cleared, so deleting
    // the model does not touch a cloth that went with its scene.
    EXPECT_EQ(skirt->cloth->cloth, nullptr);
    models_.clear();
    delete first;  // releases only buffers and the cooked mesh

    C3DModel* second = Generated("Agent\\Serka\\Player.m3d", false);
    ASSERT_NE(second, nullptr);
    C3DMesh* again = FindMesh(*second, "[cloth]skirt");
    ASSERT_TRUE(again && again->cloth && again->cloth->cloth);
    const float at[3] = {0, 0, 0};
    Frame(*second, at, gpu::Quaternion::Identity());
    // A copy is needed because the following frames write into the same vertex buffer.
    std::vector<DrawVertex> before(again->cloth->vertices, again->cloth->vertices + again->numVertices);
    second->SetSkirtWind(10, 0, 0);
    for (int frame = 0; frame < 30; ++frame) Frame(*second, at, gpu::Quaternion::Identity());
    float moved = 0;
    // The largest shift of a single vertex is taken, since the pinned ones stay in place and would
    // pull an average down.
    for (int32_t v = 0; v < again->numVertices; ++v)
        moved =
            std::max(moved, phys::Length(phys::Sub(At(again->cloth->vertices[v]), At(before[size_t(v)]))));
    EXPECT_GT(moved, 0.002f);  // the short stiff skirt leans only a little
}

TEST_F(ClothModels, WithoutASceneTheSkirtIsAnOrdinaryMesh) {
    // Physics goes before the model is made, since FromImage creates the objects and the cloth.
    // The pointer is cleared so that later code finds no physics instead of a deleted one.
    delete app_->physics;
    app_->physics = nullptr;
    C3DModel* model = Generated("Agent\\Serka\\Player.m3d", false);
    if (!model)
        GTEST_SKIP() << "demo content not generated";
    C3DMesh* skirt = FindMesh(*model, "[cloth]skirt");
    ASSERT_NE(skirt, nullptr);
    EXPECT_EQ(skirt->isCloth, 0);
    EXPECT_EQ(skirt->cloth, nullptr);
    // Wind and cloth flag still report success when the model has no cloth, so callers need not
    // ask first.
    EXPECT_TRUE(model->SetSkirtWind(1, 0, 0));
    EXPECT_TRUE(model->SetClothFlag(0));
}

}  // namespace
