// Which enemies' cloth the stage simulates: those the camera may see, near enough to matter.
#include <gtest/gtest.h>

#include "AgentFixture.h"
#include "stage/agent/ClothSight.h"

namespace {

class ClothSight : public AgentFixture {
protected:
    void SetUp() override {
        AgentFixture::SetUp();
        MakeConfig();
        Graphics* g = MakeGraphics();
        g->fov = 3.14159f / 8;
        g->aspect = 16.0f / 9.0f;
        const float eye[3] = {0, 2, -6}, target[3] = {0, 1, 0};
        for (int i = 0; i < 3; ++i) {
            stage_->cameraEye[i] = eye[i];
            stage_->cameraTarget[i] = target[i];
        }
    }
};

TEST_F(ClothSight, OnlyBodiesTheCameraMaySeeNearByAreInSight) {
    struct Case {
        float at[3];
        bool seen;
        const char* what;
    };
    const Case cases[] = {
        {{0, 1, 0}, true, "on the line of sight"},
        {{1.5f, 1, 0}, true, "on the screen, off the middle"},
        {{4, 0, 0}, true, "just off the side, its body reaching in"},
        {{12, 0, 0}, false, "well off the side"},
        {{0, 1, -12}, false, "behind the camera"},
        {{0.5f, 2, -6.5f}, true, "at the camera itself"},
        {{0, 1, 20}, true, "far ahead, still near enough"},
        {{0, 1, 40}, false, "too far ahead to see move"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClothInSight(c.at), c.seen) << c.what;
    }
}

TEST_F(ClothSight, WithoutAStageOrGraphicsEveryClothIsSimulated) {
    const float behind[3] = {0, 1, -12};
    app_->graphics->fov = 0;
    EXPECT_TRUE(ClothInSight(behind));
    app_->graphics->fov = 3.14159f / 8;
    app_->mainPhase = nullptr;
    EXPECT_TRUE(ClothInSight(behind));
    app_->mainPhase = stage_;
}

}  // namespace
