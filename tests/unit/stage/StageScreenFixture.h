// A stage in play mode drawn onto the main target with the built pack's UI atlas: the common
// start of the pixel tests of the stage's screens.
#pragma once

#include "StageFixture.h"
#include "gpu/ScreenPixelFixture.h"
#include "stage/MainPhase.h"

class StageScreenFixture : public ScreenPixelFixture<StageFixture> {
protected:
    void SetUp() override {
        ScreenPixelFixture::SetUp();
        MountBuiltPack();
    }
    // The device and targets, the UI atlas and a current stage in play mode; false without a
    // display.
    bool StartStage() {
        if (!StartTestDevice())
            return false;
        LoadUiAtlas();
        stage_ = new MainPhase;
        app_->mainPhase = stage_;  // App deletes it
        stage_->state = kStagePlay;
        return true;
    }

    MainPhase* stage_ = nullptr;
};
