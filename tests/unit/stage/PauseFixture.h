// A stage in play mode with a stand-in heroine for the pause menu, driven by button timelines
// on the default key bindings.
#pragma once

#include <cstring>
#include <vector>

#include "StageFixture.h"
#include "engine/Config.h"
#include "engine/input/Input.h"
#include "stage/MainPhase.h"

// Logical buttons the menu reads.
const int kCancel = 0, kConfirm = 1, kMenu = 9, kUp = 12, kRight = 13, kDown = 14, kLeft = 15;

// A stage with a stand-in heroine whose gauges the menu reads and writes, and a sound log.
class PauseStage : public MainPhase {
public:
    bool ReadHeroine(HeroineGauge& out) override {
        out = gauge;
        return present;
    }
    bool WriteHeroine(const HeroineGauge& in) override {
        if (!present)
            return false;
        gauge = in;
        return true;
    }
    C3DModel* HeroineModel() override { return present ? model : nullptr; }
    void UpdateAgents() override {}
    void PlaySystemSound(int32_t n) override { sounds.push_back(n); }
    HeroineGauge gauge{100, 100, 50, 100};
    bool present = true;
    C3DModel* model = nullptr;
    std::vector<int32_t> sounds;
};

// A stage of the given stand-in kind in play mode, current, with input on the default bindings.
template <typename Stage>
class ButtonStage : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        app_->config = new Config(temp_.File("QM.ini"));
        app_->input = new Input;
        ASSERT_TRUE(app_->input->Init(app_->config, nullptr));
        stage_ = new Stage;
        app_->mainPhase = stage_;  // App deletes it
        app_->currentPhase = stage_;
        gStageLoading = 0;
        stage_->state = kStagePlay;
    }
    // One tick with these logical buttons down (and last tick's as the previous state).
    void Frame(std::vector<int> held = {}) {
        Input* in = app_->input;
        std::memcpy(in->prevKeys, in->keys, sizeof in->keys);
        std::memset(in->keys, 0, sizeof in->keys);
        for (int b : held) in->keys[Config::kDefaultKeys[b]] = input::kPressed;
        stage_->Update();
    }
    void Frames(int n, std::vector<int> held = {}) {
        for (int i = 0; i < n; ++i) Frame(held);
    }
    Stage* stage_ = nullptr;
};

class PauseFixture : public ButtonStage<PauseStage> {
protected:
    // Opens the menu and waits through its opening.
    void Open() {
        Frame({kMenu});
        ASSERT_EQ(stage_->pauseState, 1);
        Frames(16);
        ASSERT_EQ(stage_->pauseState, 3);
    }
    // A single push of a button, then released until the input lock has run out.
    void Press(int button) {
        Frame({button});
        Frames(14);
    }
    int32_t LastSound() const { return stage_->sounds.empty() ? -1 : stage_->sounds.back(); }
};
