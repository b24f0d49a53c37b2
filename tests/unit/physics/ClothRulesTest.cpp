// The rules of a model's cloth a player sees, on a real Bullet world with one-triangle meshes:
// which mesh names become cloth, where the cloth starts, its collision group and the switch
// that takes its collisions away, and which mesh the skirt wind blows into.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "engine/model/C3DModel.h"
#include "model/ModelFixtures.h"
#include "platform/physics/Cloth.h"

namespace {

class ClothRules : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_TRUE(StartPhysics());
    }
    // A model at the position given with a one-triangle mesh (32-bit indices) per name, its
    // physics objects and cloth made as an agent's loader makes them.
    std::unique_ptr<C3DModel> Made(const std::vector<const char*>& names, bool enemy, const float at[3]) {
        M3dFile f;
        f.materials.push_back(fixtures::Material("", "plain"));
        f.bones.push_back(fixtures::Bone("Root", "", {}, 0, 0, 0));
        for (const char* name : names) f.meshes.push_back(fixtures::Mesh(name, {0}, 32));
        image_ = fixtures::Image(f);
        std::unique_ptr<C3DModel> model(new C3DModel);
        model->LoadImage("Test\\rules.m3d", reinterpret_cast<const uint8_t*>(image_.data()), image_.size());
        EXPECT_EQ(model->loaded, 1);
        std::memcpy(model->position, at, sizeof model->position);
        model->isEnemy = enemy;
        model->UpdatePose();
        std::strcpy(model->shapeName, enemy ? "ENEMY_0" : "PLAYER");
        model->CreatePhyobjs();
        model->CreateCloth();
        return model;
    }
    static phys::Cloth* ClothOf(const C3DMesh& mesh) {
        return mesh.cloth ? static_cast<phys::Cloth*>(mesh.cloth->cloth) : nullptr;
    }

    std::string image_;
};

const float kOrigin[3] = {0, 0, 0};

TEST_F(ClothRules, OnlyAClothTagWithoutAFixedOrRigidTagMakesCloth) {
    struct Row {
        const char* name;
        bool cloth;
    } const rows[] = {
        {"[cloth]skirt", true},       {"cape[cloth]", true},        {"[clothEx]cape", false},
        {"[fixed]a[cloth]b", false},  {"[fixedEx]a[cloth]", false}, {"[rigid]a[cloth]", false},
        {"[rigidEx]a[cloth]", false}, {"[Cloth]skirt", false},      {"skirt", false},
    };
    std::vector<const char*> names;
    for (const Row& r : rows) names.push_back(r.name);
    std::unique_ptr<C3DModel> model = Made(names, false, kOrigin);
    ASSERT_EQ(model->numMeshes, int32_t(names.size()));
    for (int32_t i = 0; i < model->numMeshes; ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(model->meshes[i].isCloth, rows[i].cloth ? 1 : 0);
        EXPECT_EQ(ClothOf(model->meshes[i]) != nullptr, rows[i].cloth);
    }
}

// The receive buffer starts at the mesh's points moved by the model's position, before the
// first step.
TEST_F(ClothRules, TheClothStartsWhereTheModelStands) {
    const float at[3] = {3, -2, 1.5f};
    std::unique_ptr<C3DModel> model = Made({"[cloth]skirt"}, false, at);
    const ClothData* c = model->meshes[0].cloth;
    ASSERT_NE(c, nullptr);
    const float want[3][3] = {{3, -2, 1.5f}, {4, -2, 1.5f}, {3, -2, 2.5f}};
    ASSERT_GE(c->numVertices, 3);
    for (int v = 0; v < 3; ++v) {
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(c->vertices[v].position[k], want[v][k]) << v << "," << k;
    }
}

// Group 3 for the heroine's cloth, 15 for an enemy's; switched off (0) it goes to group 16,
// and any other value gives it back its own group.
TEST_F(ClothRules, CollisionGroupsAndTheSwitchThatTakesThemAway) {
    for (bool enemy : {false, true}) {
        SCOPED_TRACE(enemy ? "enemy" : "heroine");
        std::unique_ptr<C3DModel> model = Made({"[cloth]skirt"}, enemy, kOrigin);
        phys::Cloth* cloth = ClothOf(model->meshes[0]);
        ASSERT_NE(cloth, nullptr);
        const uint32_t own = enemy ? 15u : 3u;
        EXPECT_EQ(cloth->Group(), own);
        EXPECT_EQ(model->meshes[0].cloth->group, int32_t(own));
        struct Step {
            int32_t on;
            uint32_t group;
        } const steps[] = {{0, 16}, {2, own}, {0, 16}, {-1, own}, {1, own}, {1, own}};
        for (const Step& s : steps) {
            EXPECT_TRUE(model->SetClothFlag(s.on));
            EXPECT_EQ(cloth->Group(), s.group) << "after " << s.on;
        }
    }
}

TEST_F(ClothRules, TheSkirtWindBlowsOnlyIntoTheMeshNamedExactlySkirt) {
    const char* names[] = {"[cloth]skirt", "[cloth]skirt2", "[cloth]Skirt", "x[cloth]skirt"};
    std::unique_ptr<C3DModel> model = Made({names[0], names[1], names[2], names[3]}, false, kOrigin);
    EXPECT_TRUE(model->SetSkirtWind(2, -3, 4));
    for (int32_t i = 0; i < model->numMeshes; ++i) {
        SCOPED_TRACE(names[i]);
        phys::Cloth* cloth = ClothOf(model->meshes[i]);
        ASSERT_NE(cloth, nullptr);
        const phys::Vec3 w = cloth->WindAcceleration();
        const float want = i == 0 ? 1.0f : 0.0f;
        EXPECT_FLOAT_EQ(w.x, 2 * want);
        EXPECT_FLOAT_EQ(w.y, -3 * want);
        EXPECT_FLOAT_EQ(w.z, 4 * want);
    }
}

}  // namespace
