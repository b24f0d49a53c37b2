// The stage's pause menu driven by button timelines on the default key bindings: tab and cursor
// repeats, items, boots and weapons, the system tab's question and the settings round trip.
#include <vector>

#include "PauseFixture.h"
#include "engine/model/C3DModel.h"
#include "front/ConfigPhase.h"
#include "model/ModelFixtures.h"

namespace {

class TitleStandIn : public BasePhase {
public:
    void Init() override {}
    void Update() override {}
    void Draw() override {}
};

using PauseMenuTest = PauseFixture;

TEST_F(PauseMenuTest, HeldLeftCyclesTabsAndHeldDownRepeatsEverySevenFrames) {
    Open();
    std::vector<int> tabAt;
    for (int f = 0; f < 39; ++f) {
        int before = stage_->pauseTab;
        Frame({kLeft});
        if (stage_->pauseTab != before)
            tabAt.push_back(f * 10 + stage_->pauseTab);
    }
    EXPECT_EQ(tabAt, (std::vector<int>{5, 134, 263}));  // tabs 5, 4, 3 at frames 0, 13, 26
    EXPECT_EQ(stage_->pauseShownTab, 3);
    Frames(14);
    stage_->pauseTab = stage_->pauseShownTab = 0;
    std::vector<int> movedAt;
    for (int f = 0; f < 21; ++f) {
        int before = stage_->pauseCursor[0][0];
        Frame({kDown});
        if (stage_->pauseCursor[0][0] != before)
            movedAt.push_back(f);
    }
    EXPECT_EQ(movedAt, (std::vector<int>{0, 13, 20}));
    EXPECT_EQ(stage_->pauseCursor[0][0], 0);  // 0 → 1 → 2 → wraps to 0
    EXPECT_EQ(stage_->pauseCursor[0][1], 2);  // the shown cursor follows when the lock ends
}

TEST_F(PauseMenuTest, ItemsHelpOnlyWhenTheyWouldAndCountAsUsed) {
    app_->status->drinks = 2;
    app_->status->drinksEx = 1;
    app_->status->etherRefills = 1;
    Open();
    Press(kConfirm);  // item 0 at full LIFE
    EXPECT_EQ(LastSound(), 3);
    EXPECT_EQ(app_->status->drinks, 2);
    stage_->gauge.life = 30;
    Press(kConfirm);
    EXPECT_EQ(LastSound(), 8);
    EXPECT_EQ(stage_->gauge.life, 80);
    EXPECT_EQ(app_->status->drinks, 1);
    Press(kDown);
    Press(kConfirm);  // EX drink: all of LIFE
    EXPECT_EQ(stage_->gauge.life, 100);
    EXPECT_EQ(app_->status->drinksEx, 0);
    Press(kDown);
    Press(kConfirm);  // ETHER refill
    EXPECT_EQ(stage_->gauge.ether, 100);
    EXPECT_EQ(app_->status->etherRefills, 0);
    EXPECT_EQ(app_->status->itemsUsed[1], 3);
    // Without her nothing is used.
    stage_->present = false;
    stage_->pauseCursor[0][0] = 0;
    Press(kConfirm);
    EXPECT_EQ(LastSound(), 3);
    EXPECT_EQ(app_->status->drinks, 1);
}

TEST_F(PauseMenuTest, BootsAndWeaponsByOwnedBit) {
    M3dFile f;
    f.meshes = {fixtures::Mesh("body0"), fixtures::Mesh("body1"), fixtures::Mesh("body2"),
                fixtures::Mesh("body3")};
    std::string image = fixtures::Image(f);
    C3DModel model;
    model.LoadImage("Test\\h.m3d", reinterpret_cast<const uint8_t*>(image.data()), image.size());
    stage_->model = &model;
    app_->status->bootsOwned = 0x11;
    app_->status->weaponsOwned = 0x8001;
    Open();
    Press(kRight);
    stage_->pauseCursor[1][0] = 1;
    Press(kConfirm);
    EXPECT_EQ(app_->status->bootsIndex, 4);
    EXPECT_EQ(app_->status->bootsWorn, &app_->status->boots[4]);
    EXPECT_EQ(LastSound(), 7);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(model.meshes[k].visible, k == 1 ? 1 : 0) << k;
    // The cursor left past the owned boots (a continue took some) is read as the last one.
    stage_->pauseCursor[1][0] = 6;
    app_->status->bootsOwned = 0x1;
    Press(kConfirm);
    EXPECT_EQ(app_->status->bootsIndex, 0);
    // Nothing owned: the cursor stays, confirm refuses.
    app_->status->bootsOwned = 0;
    stage_->pauseCursor[1][0] = 0;
    Press(kDown);
    EXPECT_EQ(stage_->pauseCursor[1][0], 0);
    Press(kConfirm);
    EXPECT_EQ(LastSound(), 3);
    EXPECT_EQ(app_->status->bootsIndex, 0);
    Press(kRight);
    Press(kUp);  // from 0 to the last of two weapons: bit 15
    Press(kConfirm);
    EXPECT_EQ(app_->status->weaponIndex, 15);
    EXPECT_EQ(app_->status->weaponCarried, &app_->status->weapons[15]);
    stage_->model = nullptr;
}

TEST_F(PauseMenuTest, SystemTabOptionsQuestionAndClosing) {
    Open();
    Press(kLeft);
    ASSERT_EQ(stage_->pauseTab, 5);
    for (int i = 0; i < 4; ++i) Press(kDown);
    EXPECT_EQ(stage_->pauseCursor[5][0], 0);  // 3 wraps to 0 without debug mode
    app_->debugMode = 1;
    Press(kUp);
    EXPECT_EQ(stage_->pauseCursor[5][0], 4);
    app_->debugMode = 0;
    Press(kConfirm);  // option 4 read as option 3 once debug mode is off: the question
    EXPECT_EQ(stage_->pauseState, 7);
    Frames(16);
    ASSERT_EQ(stage_->pauseState, 9);
    Press(kConfirm);  // "No"
    EXPECT_EQ(LastSound(), 2);
    Frame();
    EXPECT_EQ(stage_->pauseState, 8);
    stage_->pauseState = 9;
    stage_->pauseCounter = 0;
    Frame({kCancel});
    int frames = 0;
    while (stage_->pauseState == 8) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 16);
    EXPECT_EQ(stage_->pauseState, 3);
    // "Yes": the title takes over with the quit hand-back after 32 frames.
    TitleStandIn title;
    app_->titlePhase = &title;
    Press(kConfirm);
    Frames(16);
    Press(kDown);
    EXPECT_EQ(stage_->confirmChoice, 1);
    EXPECT_EQ(stage_->confirmPrev, 1);
    Frame({kConfirm});
    EXPECT_EQ(LastSound(), 12);
    Frames(31);
    EXPECT_EQ(app_->currentPhase, stage_);
    Frame();
    EXPECT_EQ(app_->currentPhase, &title);
    EXPECT_EQ(title.state, 0x7FD);
    EXPECT_EQ(stage_->pauseState, 0);
    app_->titlePhase = nullptr;
}

TEST_F(PauseMenuTest, MenuButtonClosesLikeCancelAndNoPlayTimePasses) {
    for (int button : {kCancel, kMenu}) {
        Open();
        Frames(30);
        Frame({button});
        EXPECT_EQ(LastSound(), 2) << button;
        Frames(16);
        EXPECT_EQ(stage_->pauseState, 0) << button;
        Frame();
    }
    Open();
    app_->status->playTime[1] = 0;
    for (int i = 0; i < 20; ++i) {
        os::SleepMs(2);
        Frame();
    }
    EXPECT_EQ(app_->status->playTime[1], 0);
}

TEST_F(PauseMenuTest, SettingsRoundTripOpensThePageOfTheOption) {
    ConfigPhase* config = new ConfigPhase;
    app_->configPhase = config;  // App deletes it
    Open();
    Press(kLeft);
    const struct { int option, page; } cases[] = {{0, 0}, {1, 10}, {2, 20}, {4, 30}};
    app_->debugMode = 1;
    for (const auto& c : cases) {
        stage_->pauseCursor[5][0] = c.option;
        config->seTestReload = 0;
        app_->resetClock = 0;
        config->state = -1;
        Frame({kConfirm});
        ASSERT_EQ(stage_->pauseState, 5);
        Frames(15);
        EXPECT_EQ(app_->currentPhase, stage_);
        Frame();
        EXPECT_EQ(app_->currentPhase, config) << c.option;
        EXPECT_EQ(config->state, c.page);
        EXPECT_EQ(config->counter, 0);
        EXPECT_EQ(config->returnPhase, stage_);
        EXPECT_EQ(config->seTestReload, 1);  // the sound lists were set up
        EXPECT_EQ(app_->resetClock.load(), 1);
        // The page hands back; the stage goes on in state 6 with no play time counted.
        app_->status->playTime[1] = 0;
        os::SleepMs(5);
        app_->currentPhase = stage_;
        EXPECT_EQ(stage_->pauseState, 6);
        Frames(15);
        EXPECT_EQ(stage_->pauseState, 6);
        Frame();
        EXPECT_EQ(stage_->pauseState, 3);
        EXPECT_EQ(app_->status->playTime[1], 0);
    }
}

TEST_F(PauseMenuTest, ShownGaugesStepTowardHers) {
    stage_->shownLife = 95;
    stage_->shownEther = 52;
    Open();  // 17 frames
    EXPECT_EQ(stage_->shownLife, 100);
    EXPECT_EQ(stage_->shownEther, 50);
}

}  // namespace
