// The stage camera's wall casts against a real physics scene: a group-5 wall pulls the eye in
// front of it, a group-8 box is ignored, a group-14 surface moves the look-at point.
#include <gtest/gtest.h>

#include <cmath>

#include "agent/AgentFixture.h"
#include "engine/physics/Physics.h"
#include "platform/physics/Actor.h"
#include "platform/physics/Scene.h"
#include "stage/StageCamera.h"
#include "stage/agent/PlayerAgent.h"

namespace {

class CameraPhysics : public AgentFixture {
protected:
    void SetUp() override {
        AgentFixture::SetUp();
        app_->physics = new Physics;
        ASSERT_TRUE(app_->physics->Init());
        ASSERT_TRUE(app_->physics->CreateScene());
        heroine_ = new PlayerAgent;
        for (int i = 0; i < 3; ++i) heroine_->pos[i] = heroine_->boundsHalfExtent[i] = 0;
        stage_->agents[0] = heroine_;
        stage_->state = kStagePlay;
        stage_->cameraDist = 6;
        stage_->cameraYaw = -3.14159265f / 2;
        stage_->cameraPitch = 0;
    }
    void TearDown() override {
        stage_->ReleaseAgents();
        AgentFixture::TearDown();
    }
    // A fixed box across the segment from the origin toward -z, between z0 and z1.
    void Wall(float z0, float z1, uint32_t group) {
        phys::Pose pose = phys::IdentityPose();
        pose.position = phys::Vec3{0, 0, (z0 + z1) / 2};
        phys::ShapeDesc shape = phys::BoxShape(phys::Vec3{5, 5, (z1 - z0) / 2}, group);
        ASSERT_NE(app_->physics->scene->CreateActor(phys::MakeActorDesc(shape, phys::KinematicBody(), pose)),
                  nullptr);
    }
    PlayerAgent* heroine_;
};

TEST_F(CameraPhysics, CastsAgainstTheGroups) {
    struct Row {
        float z0, z1;
        uint32_t group;
        float eyeZ, eyeY, targetZ;
    } rows[] = {
        {-3.5f, -3, 5, -3, StageCamera::HeightFactor(3) * 0.75f, 0},
        {-0.6f, -0.5f, 5, -1, StageCamera::HeightFactor(1) * 0.75f, 0},  // still 1 away, beyond the wall
        {-3.5f, -3, 8, -6, 0, 0},
        {-2.5f, -2, 14, -6, 0, -2},
        {-10, -9.5f, 14, -6, 0, 0},  // beyond the eye: the look-at point stays in front of it
    };
    for (const Row& r : rows) {
        app_->physics->CreateScene();
        Wall(r.z0, r.z1, r.group);
        stage_->UpdateCamera();
        EXPECT_NEAR(stage_->cameraEyeDest[2], r.eyeZ, 1e-3f) << r.group << " " << r.z1;
        EXPECT_NEAR(stage_->cameraEyeDest[1], r.eyeY, 1e-3f) << r.group << " " << r.z1;
        EXPECT_NEAR(stage_->cameraTargetDest[2], r.targetZ, 1e-3f) << r.group << " " << r.z1;
    }
}

// Without the heroine both destinations keep their values: a wall cast from them would lift the
// look-at point once more every frame, with no height of hers to take off again.
TEST_F(CameraPhysics, WithoutTheHeroineTheDestinationsStayBeforeAWall) {
    stage_->agents[0] = nullptr;
    delete heroine_;
    heroine_ = nullptr;
    Wall(-3.5f, -3, 5);
    const float target[3] = {0, 0, 0}, eye[3] = {0, 0, -6};
    for (int i = 0; i < 3; ++i) {
        stage_->cameraTargetDest[i] = target[i];
        stage_->cameraEyeDest[i] = eye[i];
    }
    for (int frame = 0; frame < 10; ++frame) stage_->UpdateCamera();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(stage_->cameraTargetDest[i], target[i]) << i;
        EXPECT_EQ(stage_->cameraEyeDest[i], eye[i]) << i;
    }
}

}  // namespace
