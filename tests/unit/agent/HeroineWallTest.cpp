// The demo heroine running into a wall as the first chapter builds them (4 high, 2 thick) on a
// floor: her own play script steers her at the run speed of the boots she wears, read from the
// demo's boots table, and at no speed does she come out on the wall's far side.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "agent/AgentFixture.h"
#include "engine/Config.h"
#include "engine/PackFile.h"
#include "engine/input/Input.h"
#include "engine/model/C3DModel.h"
#include "platform/input/KeyCodes.h"
#include "platform/physics/Actor.h"
#include "platform/physics/Scene.h"
#include "stage/StatusTables.h"

namespace {

const int32_t kStickDown = 14;  // held alone: she runs along +x with the camera's yaw at 0
const float kWallNear = 6.0f;   // the wall's face towards her
const float kWallThickness = 2.0f;
const float kWallHeight = 4.0f;

class HeroineWall : public AgentFixture {
protected:
    void SetUp() override {
        AgentFixture::SetUp();
        MountBuiltPack();
        ASSERT_TRUE(StartPhysics());
        app_->config = new Config(temp_.File("QM.ini"));
        app_->input = new Input;
        ASSERT_TRUE(app_->input->Init(app_->config, nullptr));
        PackFile* boots = OpenPackFile("Status\\Boots.txt");
        ASSERT_NE(boots, nullptr);
        ReadBootsTable(boots, app_->status->boots);
        ClosePackFile(boots);
        app_->status->maxLife = 100;
        stage_->state = kStagePlay;
        stage_->cameraYaw = 0;
        Box(-20, -1, -20, 20, 0, 20);  // the floor
        Box(kWallNear, 0, -20, kWallNear + kWallThickness, kWallHeight, 20);
    }
    void TearDown() override {
        stage_->ReleaseAgents();
        AgentFixture::TearDown();
    }
    void Box(float x0, float y0, float z0, float x1, float y1, float z1) {
        phys::Pose pose = phys::IdentityPose();
        pose.position = phys::Vec3{(x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2};
        phys::ShapeDesc shape = phys::BoxShape(phys::Vec3{(x1 - x0) / 2, (y1 - y0) / 2, (z1 - z0) / 2}, 5);
        phys::Actor* actor =
            app_->physics->scene->CreateActor(phys::MakeActorDesc(shape, phys::KinematicBody(), pose));
        ASSERT_NE(actor, nullptr);
        actor->SetName("MapObject");
    }
    // The heroine in slot 0 wearing the boots, loaded with her own scripts, standing at x 0.
    PlayerAgent* Heroine(int32_t boots) {
        app_->status->bootsIndex = boots;
        app_->status->PointAtEquipment();
        PlayerAgent* she = new PlayerAgent;
        stage_->agents[0] = she;
        she->Load(0);
        EXPECT_EQ(she->loaded, 1);
        return she;
    }
    void Hold(std::vector<int32_t> buttons) {
        Input& in = *app_->input;
        std::memcpy(in.prevKeys, in.keys, sizeof in.keys);
        std::memset(in.keys, 0, sizeof in.keys);
        for (int32_t b : buttons) in.keys[app_->config->Key[b]] = input::kPressed;
    }
};

TEST_F(HeroineWall, AtEveryBootsRunSpeedSheStaysOnHerSideOfTheWall) {
    for (int32_t boots = 0; boots < kBootsRecords; ++boots) {
        float run = app_->status->boots[boots].RUN;
        if (run <= 0)
            continue;
        SCOPED_TRACE(boots);
        PlayerAgent* she = Heroine(boots);
        ASSERT_TRUE(she->lua);
        float nearest = 0;
        for (int frame = 0; frame < 60; ++frame) {
            Hold({kStickDown});
            she->Update();
            app_->physics->scene->Simulate(1.0f / 60.0f);
            float front = she->boundsCentre[0] + she->boundsHalfExtent[0];
            ASSERT_LT(front, kWallNear + 0.05f) << "frame " << frame << " at " << run << " a frame";
            nearest = front > nearest ? front : nearest;
        }
        // She ran all the way to the wall: the run is no slower than the speed in the table.
        EXPECT_GT(nearest, kWallNear - 0.1f) << run;
        stage_->ReleaseAgents();
    }
}

}  // namespace
