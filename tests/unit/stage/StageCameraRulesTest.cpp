// The stage camera as the stage runs it, with a real heroine and enemy in their slots: the lock
// turns the camera toward the target only while she can fight, and the easing takes the event
// script's coefficient in event mode and 0.07 otherwise.
#include <cmath>

#include "agent/AgentFixture.h"
#include "stage/MainPhase.h"

namespace {

const float kPi = 3.14159265358979f;

class StageCameraRules : public AgentFixture {
protected:
    void SetUp() override {
        AgentFixture::SetUp();
        ASSERT_TRUE(StartPhysics());  // the wall casts meet nothing
        heroine_ = Place<PlayerAgent>(0);
        heroine_->boundsHalfExtent[1] = 1;
        heroine_->deadState = 7;
        heroine_->damageState = 8;
        enemy_ = Place<EnemyAgent>(5);
        enemy_->pos[0] = 10;
        stage_->state = kStagePlay;
    }
    void Aim(float yaw) {
        stage_->cameraDist = 6;
        stage_->cameraYaw = yaw;
        stage_->cameraPitch = 0.261799f;
    }
    PlayerAgent* heroine_ = nullptr;
    EnemyAgent* enemy_ = nullptr;
};

// The enemy stands 10 along +x: the lock turns the yaw to atan2(0, 10) + pi = pi.
TEST_F(StageCameraRules, TheLockTurnsTheCameraOnlyWhileSheCanFight) {
    struct Row {
        const char* what;
        int32_t lockTarget, mainState;
        float yaw;
    } const rows[] = {
        {"locked on, standing", 5, 0, kPi},
        {"locked on, in her dead state", 5, 7, -kPi / 2},
        {"locked on, in her damage state", 5, 8, -kPi / 2},
        {"no lock", 0, 0, -kPi / 2},
        {"lock on an empty slot", 9, 0, -kPi / 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Aim(-kPi / 2);
        heroine_->lockTarget = r.lockTarget;
        heroine_->mainState = r.mainState;
        stage_->UpdateCamera();
        EXPECT_NEAR(stage_->cameraYaw, r.yaw, 1e-5f);
    }
}

// From a look-at point and eye at the origin toward destinations 10 away: event mode moves
// by the script's coefficient, every other mode by 0.07.
TEST_F(StageCameraRules, TheEasingTakesTheScriptsCoefficientOnlyInEventMode) {
    struct Row {
        int32_t mode;
        float coefficient, moved;
    } const rows[] = {
        {kStageEvent, 0.25f, 2.5f},
        {kStageEvent, 1.0f, 10},
        {kStagePlay, 0.25f, 0.7f},
    };
    delete stage_->agents[0];  // no heroine: play mode keeps the destinations
    stage_->agents[0] = nullptr;
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << "mode " << r.mode << " coefficient " << r.coefficient);
        stage_->state = r.mode;
        stage_->cameraCoefficient = r.coefficient;
        Aim(0);
        stage_->cameraPitch = 0;
        stage_->cameraDist = 10;
        for (int i = 0; i < 3; ++i) {
            stage_->cameraEye[i] = stage_->cameraTarget[i] = 0;
            stage_->cameraTargetDest[i] = 0;
            stage_->cameraEyeDest[i] = 0;
        }
        stage_->cameraTargetDest[2] = 10;
        stage_->cameraEyeDest[2] = 10;  // event mode puts the eye 10 along +x from it
        stage_->UpdateCamera();
        EXPECT_NEAR(stage_->cameraTarget[2], r.moved, 1e-4f);
        EXPECT_NEAR(stage_->cameraEye[0], r.mode == kStageEvent ? r.moved : 0, 1e-4f);
    }
}

}  // namespace
