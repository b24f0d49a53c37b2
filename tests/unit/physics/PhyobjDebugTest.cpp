// Debug-view styles by view and group, the primitive parts of each shape kind, and the hit
// shapes a model draws in the debug view (offscreen, read back).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../graphics/SceneHarness.h"
#include "engine/physics/C3DPhyobj.h"
#include "engine/physics/PhyobjDebug.h"
#include "engine/physics/Physics.h"

namespace {

TEST(PhyobjDebug, ViewsAndGroupsChooseColourAndStates) {
    struct Case {
        int32_t view, group;
        bool draw;
        float color[4];
        bool depth, wire;
    } cases[] = {
        {1, 1, true, {0, 1, 0, 1}, false, true},     {1, 2, true, {1, 0, 0, 1}, false, true},
        {1, 5, true, {0, 0, 1, 1}, true, true},      {1, 8, true, {0, 0, 1, 1}, true, true},
        {1, 10, false, {0, 0, 0, 0}, true, false},   {2, 10, true, {1, 0, 0, 0.5f}, true, false},
        {2, 11, true, {0, 0, 1, 0.5f}, true, false}, {2, 1, false, {0, 0, 0, 0}, true, false},
        {0, 1, false, {0, 0, 0, 0}, true, false},    {3, 5, false, {0, 0, 0, 0}, true, false},
    };
    for (const Case& c : cases) {
        PhyobjDebugStyle s = PhyobjDebugStyleFor(c.view, c.group);
        EXPECT_EQ(s.draw, c.draw) << c.view << "/" << c.group;
        if (!c.draw)
            continue;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(s.color[k], c.color[k]) << c.view << "/" << c.group;
        EXPECT_EQ(s.depthTest, c.depth) << c.view << "/" << c.group;
        EXPECT_EQ(s.wireframe, c.wire) << c.view << "/" << c.group;
    }
}

TEST(PhyobjDebug, ACapsuleIsACylinderAndTwoCapsAtItsEnds) {
    gpu::Matrix pose = gpu::Matrix::Translation(10, 0, 0);
    PhyobjDebugPart parts[kPhyobjDebugMaxParts];
    ASSERT_EQ(PhyobjDebugParts(phys::ShapeType::kCapsule, {0, 0, 0}, 0.5f, 2.0f, pose, parts), 3);
    EXPECT_EQ(parts[0].model, PhyobjDebugModel::kCylinder);
    gpu::Vector3 rim = gpu::TransformCoord({1, 1, 0}, parts[0].world);  // the unit cylinder's top rim
    EXPECT_FLOAT_EQ(rim.x, 10.5f);
    EXPECT_FLOAT_EQ(rim.y, 1.0f);
    gpu::Vector3 top = gpu::TransformCoord({0, 1, 0}, parts[1].world);  // the dome's apex
    EXPECT_EQ(parts[1].model, PhyobjDebugModel::kHalfSphere);
    EXPECT_FLOAT_EQ(top.y, 1.5f);
    gpu::Vector3 bottom = gpu::TransformCoord({0, 1, 0}, parts[2].world);  // mirrored below
    EXPECT_FLOAT_EQ(bottom.y, -1.5f);
    ASSERT_EQ(PhyobjDebugParts(phys::ShapeType::kBox, {1, 2, 3}, 0, 0, pose, parts), 1);
    gpu::Vector3 corner = gpu::TransformCoord({1, 1, 1}, parts[0].world);
    EXPECT_FLOAT_EQ(corner.x, 11.0f);
    EXPECT_FLOAT_EQ(corner.z, 3.0f);
    ASSERT_EQ(PhyobjDebugParts(phys::ShapeType::kSphere, {0, 0, 0}, 2, 0, pose, parts), 1);
    EXPECT_FLOAT_EQ(gpu::TransformCoord({0, 1, 0}, parts[0].world).y, 2.0f);
}

// The application's primitive models for the test: a unit box (half size 1) stands for all four.
class Primitives {
public:
    explicit Primitives(App* app) : app_(app) {
        const float white[4] = {1, 1, 1, 1};
        box_.reset(harness::Box({0, 0, 0}, {1, 1, 1}, "primitive", white));
        app_->boxModel = app_->sphereModel = app_->cylinderModel = app_->halfSphereModel = box_.get();
    }
    ~Primitives() {
        app_->boxModel = app_->sphereModel = app_->cylinderModel = app_->halfSphereModel = nullptr;
    }

private:
    App* app_;
    std::unique_ptr<C3DModel> box_;
};

// A model of one box mesh named by a physics tag, with its physics object made.
std::unique_ptr<C3DModel> Tagged(const char* tag, gpu::Vector3 centre, float half) {
    const float white[4] = {1, 1, 1, 1};
    std::unique_ptr<C3DModel> model(harness::Box(centre, {half, half, half}, "m", white));
    snprintf(model->meshes[0].name, sizeof model->meshes[0].name, "%s", tag);
    model->CreatePhyobjs();
    return model;
}

enum class Hue { kNone, kRed, kGreen, kBlue };

Hue HueOf(uint32_t c) {
    int r = harness::Red(c), g = harness::Green(c), b = harness::Blue(c);
    if (r > 60 && g < 30 && b < 30)
        return Hue::kRed;
    if (g > 60 && r < 30 && b < 30)
        return Hue::kGreen;
    if (b > 60 && r < 30 && g < 30)
        return Hue::kBlue;
    return Hue::kNone;
}

int Count(const std::vector<uint32_t>& pixels, Hue hue) {
    int n = 0;
    for (uint32_t c : pixels) n += HueOf(c) == hue ? 1 : 0;
    return n;
}

// Debug view 1 draws bodies (green, through walls) and map shapes (blue, behind walls hidden) as
// wireframes; view 2 the attack boxes, solid at half alpha; view 0 nothing. The hit meshes
// themselves are never drawn, and the states are as before once the shapes are done.
TEST(PhyobjDebugDraw, DebugViewsDrawTheHitShapes) {
    const int kSide = 128;
    harness::Stage stage;
    stage.UseSize(kSide, kSide);
    if (!stage.Start(1, 0, 0)) {
        GTEST_SKIP() << "no display or no OpenGL 3.3 context";
    }
    App* app = stage.app();
    Graphics* g = stage.g();
    app->physics = new Physics;
    ASSERT_TRUE(app->physics->Init() && app->physics->CreateScene());
    Primitives primitives(app);
    const float white[4] = {1, 1, 1, 1};
    std::unique_ptr<C3DModel> wall(harness::Box({0, 0, -3}, {4, 4, 0.1f}, "wall", white));
    std::unique_ptr<C3DModel> body = Tagged("[rigid]/AABB", {-1.5f, 1, 0}, 0.8f);
    std::unique_ptr<C3DModel> map = Tagged("[fixed]AABB", {1.5f, 1, 0}, 0.8f);
    std::unique_ptr<C3DModel> attack = Tagged("[rigid]/AABB//10", {0, -1.5f, 0}, 0.8f);
    ASSERT_EQ(body->phyobjs.size(), 1u);
    EXPECT_EQ(body->phyobjs[0]->group, 1);
    EXPECT_EQ(map->phyobjs[0]->group, 5);
    EXPECT_EQ(attack->phyobjs[0]->group, 10);
    stage.SetLight({0.2f, -0.3f, 1});
    auto frame = [&](int32_t view, bool withWall) {
        app->debugView = view;
        stage.SetUpFrame({0, 0, -8}, {0, 0, 0}, {});
        stage.BeginScene(g->subSurfaces[0]);
        if (withWall)
            wall->Draw(gpu::Matrix::Identity(), -1, 1.0f);
        for (C3DModel* m : {body.get(), map.get(), attack.get()}) m->Draw(gpu::Matrix::Identity(), -1, 1.0f);
        return stage.Read(g->subSurfaces[0]);
    };
    // Inside the front face, off both of its diagonals: empty in a wireframe.
    const gpu::Vector3 bodyInside = {-1.5f + 0.4f, 1, -0.8f}, mapInside = {1.5f + 0.4f, 1, -0.8f};
    const int kFaceArea = 30 * 30;  // fewer than the pixels of a front face (about 34 x 34)

    std::vector<uint32_t> shapes = frame(1, false);
    int green = Count(shapes, Hue::kGreen), blue = Count(shapes, Hue::kBlue);
    EXPECT_GT(green, 20);
    EXPECT_LT(green, kFaceArea) << "a wireframe, not a filled box";
    EXPECT_EQ(stage.At(shapes, bodyInside), 0xff000000u);
    EXPECT_GT(blue, 20);
    EXPECT_LT(blue, kFaceArea);
    EXPECT_EQ(stage.At(shapes, mapInside), 0xff000000u);
    EXPECT_EQ(Count(shapes, Hue::kRed), 0) << "attack boxes are view 2's";
    gpu::RenderStates& states = g->device->States();
    EXPECT_EQ(states.fill, gpu::FillMode::Solid);
    EXPECT_TRUE(states.zEnable);
    EXPECT_TRUE(states.zWrite);
    EXPECT_EQ(g->overrideColor, 0);

    std::vector<uint32_t> walled = frame(1, true);
    EXPECT_GT(Count(walled, Hue::kGreen), 20) << "bodies show through the wall";
    EXPECT_EQ(Count(walled, Hue::kBlue), 0) << "map shapes are depth-tested";

    std::vector<uint32_t> attacks = frame(2, false);
    uint32_t inside = stage.At(attacks, {0.4f, -1.5f, -0.8f});
    EXPECT_EQ(HueOf(inside), Hue::kRed) << std::hex << inside;
    EXPECT_NEAR(harness::Red(inside), 128, 40) << "half alpha over black";
    EXPECT_EQ(Count(attacks, Hue::kGreen) + Count(attacks, Hue::kBlue), 0);

    std::vector<uint32_t> none = frame(0, false);
    for (Hue hue : {Hue::kRed, Hue::kGreen, Hue::kBlue}) EXPECT_EQ(Count(none, hue), 0);
    body.reset();
    map.reset();
    attack.reset();
}

}  // namespace
