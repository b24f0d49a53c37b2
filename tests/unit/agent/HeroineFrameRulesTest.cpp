// The rules of the heroine's frame a player meets: the cut-in gauge's cadence, the play-time
// statistics, the debug switches, where she aims, the lock-on sound, her "_Damage" motions at
// low LIFE and the wind on her skirt.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "agent/AgentFixture.h"
#include "engine/Config.h"
#include "engine/input/Input.h"
#include "engine/model/C3DModel.h"
#include "engine/model/ClothData.h"
#include "engine/physics/Physics.h"
#include "engine/sound/Sound.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/input/KeyCodes.h"
#include "platform/physics/Actor.h"
#include "platform/physics/Cloth.h"
#include "platform/physics/Scene.h"
#include "sound/SoundTestSupport.h"
#include "stage/WeaponStatus.h"
#include "stage/script/AgentArgs.h"

namespace {

// The play script spends "spend" ETHER a frame.
const char kPlayScript[] = "spend = 0\nfunction state_0() MP = MP - spend end\n";

// The heroine without a model in a stage in play mode, with a controller.
class HeroineRules : public AgentFixture {
protected:
    void SetUp() override {
        AgentFixture::SetUp();
        app_->config = new Config(temp_.File("QM.ini"));
        app_->input = new Input;
        ASSERT_TRUE(app_->input->Init(app_->config, nullptr));
        stage_->state = kStagePlay;
        heroine_ = Place<PlayerAgent>(0, kPlayScript);
        heroine_->slot = -1;
        heroine_->life = heroine_->maxLife = 100;
        heroine_->ether = heroine_->maxEther = 50;
        heroine_->gravity = 0;
    }
    // The buttons held for the next frame (the last frame's become the previous ones).
    void Hold(std::vector<int32_t> buttons, int32_t flick = 0) {
        Input& in = *app_->input;
        std::memcpy(in.prevKeys, in.keys, sizeof in.keys);
        in.prevJoyState = in.joyState;
        std::memset(in.keys, 0, sizeof in.keys);
        for (int32_t b : buttons) in.keys[app_->config->Key[b]] = input::kPressed;
        in.joyState.lZ = flick;
    }
    void Frames(int n, std::vector<int32_t> buttons = {}, int32_t flick = 0) {
        for (int i = 0; i < n; ++i) {
            Hold(buttons, flick);
            heroine_->Update();
        }
    }
    PlayerAgent* heroine_ = nullptr;
};

TEST_F(HeroineRules, TheGaugeGrowsByOneEveryThirdPlayFrame) {
    struct Case {
        int32_t mode, start, frames, gauge;
    } const cases[] = {
        {kStagePlay, 0, 1, 1},  {kStagePlay, 0, 3, 1},       {kStagePlay, 0, 4, 2},
        {kStagePlay, 0, 9, 3},  {kStagePlay, 0, 9000, 3000}, {kStagePlay, 2999, 7, 3000},
        {kStageEvent, 0, 6, 0}, {kStageClear, 10, 6, 10},
    };
    for (const Case& c : cases) {
        stage_->state = c.mode;
        heroine_->etherGauge = c.start;
        heroine_->gaugeCounter = 0;
        Frames(c.frames);
        EXPECT_EQ(heroine_->etherGauge, c.gauge) << c.mode << " " << c.start << " " << c.frames;
    }
}

TEST_F(HeroineRules, PlayFramesCountAndTheFirstBootsFramesOnlyInThem) {
    struct Case {
        int32_t mode, boots, play, firstBoots;
    } const cases[] = {{kStagePlay, 0, 5, 5}, {kStagePlay, 2, 5, 0}, {kStageEvent, 0, 0, 0}};
    PlayerStatus& st = *app_->status;
    st.chapter = 2;
    for (const Case& c : cases) {
        stage_->state = c.mode;
        st.bootsIndex = c.boots;
        std::memset(st.playFrames, 0, sizeof st.playFrames);
        std::memset(st.firstBootsFrames, 0, sizeof st.firstBootsFrames);
        Frames(5);
        EXPECT_EQ(st.playFrames[2], c.play) << c.mode << " " << c.boots;
        EXPECT_EQ(st.firstBootsFrames[2], c.firstBoots) << c.mode << " " << c.boots;
        EXPECT_EQ(st.playFrames[1], 0);
    }
}

// The switches act after the script: she stays invincible (382, less the frame's count) and
// her ETHER is full again whatever the script spent.
TEST_F(HeroineRules, TheDebugSwitchesHoldInvincibilityAndEther) {
    Config& config = *app_->config;
    Run(heroine_, "spend = 5");
    struct Case {
        int32_t invincibleSwitch, etherSwitch, invincible, ether;
    } const cases[] = {{1, 0, 381, 40}, {0, 1, 0, 50}, {1, 1, 381, 50}, {0, 0, 0, 40}};
    for (const Case& c : cases) {
        config.debugInvincible = c.invincibleSwitch;
        config.debugInfiniteEther = c.etherSwitch;
        heroine_->invincible = 0;
        heroine_->ether = 50;
        Frames(2);
        EXPECT_EQ(heroine_->invincible, c.invincible) << c.invincibleSwitch << c.etherSwitch;
        EXPECT_EQ(heroine_->ether, c.ether) << c.invincibleSwitch << c.etherSwitch;
    }
    config.debugInvincible = config.debugInfiniteEther = 0;
}

// She turns to the locked target's aiming point and her elevation is the angle above her eyes
// (1.17 over her position) as a fraction of a right angle; hurt or beaten she does not aim.
TEST_F(HeroineRules, SheAimsAtTheLockedTargetFromHerEyes) {
    EnemyAgent* target = Place<EnemyAgent>(1);
    struct Case {
        const char* what;
        float at[3], offset[3];
        int32_t mainState;
        float yaw, elevation;
    } const cases[] = {
        // d = (3.5, 2.5 - 1.27, 5): yaw atan2(5, 3.5), elevation atan(1.23 / 6.1033) / 1.570795.
        {"above, ahead", {3, 2, 4}, {0.5f, 0.5f, 1}, 0, 0.9600704f, 0.1266030f},
        // d = (-6, -2.9 - 1.27, 0): yaw pi, elevation atan(-4.17 / 6) / 1.570795.
        {"below, behind", {-6, -3, 0}, {0, 0.1f, 0}, 0, 3.1415927f, -0.3866592f},
        // Straight above her: no horizontal distance, no elevation; yaw atan2(0, 0.00001).
        {"straight above", {0, 5, 0}, {0, 0, 0}, 0, 0, 0},
        {"hurt", {3, 2, 4}, {0.5f, 0.5f, 1}, 80, 1.0f, 0},
        {"beaten", {3, 2, 4}, {0.5f, 0.5f, 1}, 90, 1.0f, 0},
    };
    heroine_->damageState = 80;
    heroine_->deadState = 90;
    for (const Case& c : cases) {
        std::memcpy(target->pos, c.at, sizeof c.at);
        std::memcpy(target->targetOffset, c.offset, sizeof c.offset);
        heroine_->pos[0] = heroine_->pos[2] = 0;
        heroine_->pos[1] = 0.1f;
        heroine_->lockTarget = 1;
        heroine_->mainState = c.mainState;
        heroine_->destYpr[0] = 1.0f;
        heroine_->shootAngle = 0;
        Frames(1);
        EXPECT_NEAR(heroine_->destYpr[0], c.yaw, 1e-5f) << c.what;
        EXPECT_NEAR(heroine_->aimElevation, c.elevation, 1e-5f) << c.what;
        EXPECT_NEAR(heroine_->shootAngle, 0.1f * c.elevation, 1e-6f) << c.what;
    }
    // The smoothed angle keeps nine tenths of the last one.
    target->pos[0] = 3, target->pos[1] = 2, target->pos[2] = 4;
    std::memcpy(target->targetOffset, cases[0].offset, sizeof cases[0].offset);
    heroine_->mainState = 0;
    heroine_->lockTarget = 1;
    heroine_->shootAngle = 0.5f;
    Frames(1);
    EXPECT_NEAR(heroine_->shootAngle, 0.45f + 0.01266030f, 1e-6f);
}

// The lock-on sound is system sound 4, played on every change of the lock and never for a
// push that finds nothing.
class LockSound : public HeroineRules {
protected:
    LockSound() : soundConfig_("/nonexistent/QM.ini") {}
    void SetUp() override {
        HeroineRules::SetUp();
        app_->sound = soundtest::NewLoopbackSound(&soundConfig_);
        ASSERT_NE(app_->sound, nullptr);
        PackWriter w;
        w.Add("System\\Tone.wav", soundtest::SineWave(soundtest::kRate, 440, 0.5));
        Mount(w);
        for (int i : {3, 4, 5}) ASSERT_TRUE(app_->sound->LoadSE("System\\Tone.wav", &app_->systemSE[i]));
        weapon_.INITVEL = 30;
        weapon_.LIFE = 60;  // range 28.8
        app_->status->weaponCarried = &weapon_;
        const float at[] = {5, 8};
        for (int i = 0; i < 2; ++i) {
            EnemyAgent* e = Place<EnemyAgent>(i + 1);
            e->pos[0] = at[i];
            e->pos[1] = heroine_->pos[1];
            e->pos[2] = 0;
        }
    }
    void TearDown() override {
        stage_->ReleaseAgents();
        for (audio::SoundBuffer*& b : app_->systemSE) {
            if (b)
                b->Release();
            b = nullptr;
        }
        delete app_->sound;
        app_->sound = nullptr;
        app_->status->weaponCarried = nullptr;
        HeroineRules::TearDown();
    }
    // Whether the lock sound started since the last call (and silence again).
    bool Sounded() {
        audio::SoundBuffer* s = app_->systemSE[4];
        bool playing = s->IsPlaying();
        AgentArgs::StopAndRewind(s);
        EXPECT_FALSE(app_->systemSE[3]->IsPlaying());
        EXPECT_FALSE(app_->systemSE[5]->IsPlaying());
        return playing;
    }
    Config soundConfig_;
    WeaponStatus weapon_{};
};

TEST_F(LockSound, EveryChangeOfTheLockSoundsAndNothingFoundIsSilent) {
    Frames(1);
    EXPECT_FALSE(Sounded()) << "a candidate alone";
    Frames(1, {7});
    ASSERT_EQ(heroine_->lockTarget, 1);
    EXPECT_TRUE(Sounded()) << "locked";
    Frames(20);
    EXPECT_FALSE(Sounded()) << "held lock";
    Frames(1, {}, -300);  // a flick to the next one out
    ASSERT_EQ(heroine_->lockTarget, 2);
    EXPECT_TRUE(Sounded()) << "switched";
    Frames(20);
    Frames(1, {7});
    ASSERT_EQ(heroine_->lockTarget, 0);
    EXPECT_TRUE(Sounded()) << "released";
    stage_->agents[1]->pos[0] = stage_->agents[2]->pos[0] = 100;
    Frames(1);
    Frames(1, {7});
    EXPECT_EQ(heroine_->lockTarget, 0);
    EXPECT_FALSE(Sounded()) << "nothing in range";
}

// The demo heroine in a physics scene, her scripts taken away so the test sets her motions.
class HeroineOnStage : public AgentFixture {
protected:
    void SetUp() override {
        AgentFixture::SetUp();
        MountBuiltPack();
        ASSERT_TRUE(StartPhysics());
        stage_->state = kStagePlay;
        app_->status->maxLife = 101;
        heroine_ = new PlayerAgent;
        stage_->agents[0] = heroine_;
        heroine_->Load(0);
        ASSERT_EQ(heroine_->loaded, 1);
        ASSERT_EQ(heroine_->model->loaded, 1);
        lua_close(heroine_->lua);
        heroine_->lua = nullptr;
        lua_close(heroine_->eventLua);
        heroine_->eventLua = nullptr;
        heroine_->gravity = 0;
    }
    void TearDown() override {
        stage_->ReleaseAgents();
        AgentFixture::TearDown();
    }
    std::string Track(int i) {
        C3DModel* m = heroine_->model;
        return m->trackSet[i] >= 0 && m->trackSet[i] < m->numAnimeSets ? m->animeSets[m->trackSet[i]].name
                                                                       : "?";
    }
    phys::Vec3 SkirtWind() {
        C3DModel* m = heroine_->model;
        for (int32_t i = 0; i < m->numMeshes; ++i) {
            const C3DMesh& mesh = m->meshes[i];
            if (mesh.cloth && mesh.cloth->cloth && std::strcmp(mesh.name, "[cloth]skirt") == 0)
                return static_cast<phys::Cloth*>(mesh.cloth->cloth)->WindAcceleration();
        }
        ADD_FAILURE() << "no skirt";
        return phys::Vec3{0, 0, 0};
    }
    phys::Actor* WindBox(const char* name) {
        phys::Pose pose = phys::IdentityPose();
        pose.position = phys::Vec3{heroine_->pos[0], heroine_->pos[1] + 1, heroine_->pos[2]};
        phys::ShapeDesc shape = phys::BoxShape(phys::Vec3{2, 2, 2}, 12);
        phys::Actor* actor =
            app_->physics->scene->CreateActor(phys::MakeActorDesc(shape, phys::KinematicBody(), pose));
        actor->SetName(name);
        return actor;
    }
    PlayerAgent* heroine_ = nullptr;
};

// LIFE at a quarter of the maximum (101 / 4 = 25 by integer division) or below, in play mode:
// the motions with a twin play it, and she breathes hard.
TEST_F(HeroineOnStage, AtAQuarterOfHerLifeSheMovesHurt) {
    struct Case {
        const char* what;
        int32_t life, mode, breathOn;
        const char* motion;
        const char* plays;
        const char* breath;
        float breathWeight;
    } const cases[] = {
        {"a quarter", 25, kStagePlay, 1, "Stand", "Stand_Damage", "Breath_Damage", 1},
        {"above a quarter", 26, kStagePlay, 1, "Stand", "Stand", "Breath", 1},
        {"in an event", 25, kStageEvent, 1, "Stand", "Stand", "Breath", 1},
        {"no twin", 10, kStagePlay, 1, "Walk", "Walk", "Breath_Damage", 1},
        {"breath off", 10, kStagePlay, 0, "Stand", "Stand_Damage", "Breath", 0},
        {"attack end", 1, kStagePlay, 1, "AttackEnd", "AttackEnd_Damage", "Breath_Damage", 1},
        {"guard", 1, kStagePlay, 1, "Guard", "Guard_Damage", "Breath_Damage", 1},
        {"upper", 1, kStagePlay, 1, "Upper", "Upper_Damage", "Breath_Damage", 1},
        {"upper kick", 1, kStagePlay, 1, "UpperKick", "UpperKick_Damage", "Breath_Damage", 1},
        {"somersault", 1, kStagePlay, 1, "Somersault", "Somersault_Damage", "Breath_Damage", 1},
        {"jump kick", 1, kStagePlay, 1, "JumpKick", "JumpKick_Damage", "Breath_Damage", 1},
    };
    for (const Case& c : cases) {
        stage_->state = c.mode;
        heroine_->life = c.life;
        heroine_->breathOn = c.breathOn;
        for (int layer : {0, 2}) {
            std::snprintf(heroine_->motionName[layer], kMotionNameSize, "%s", c.motion);
            heroine_->motionWeight[layer] = 1;
            heroine_->motionFrame[layer] = 8;
        }
        heroine_->Update();
        EXPECT_EQ(Track(0), c.plays) << c.what;
        EXPECT_EQ(Track(2), c.plays) << c.what;
        EXPECT_EQ(heroine_->model->trackTime[0], 2.0f) << c.what;
        EXPECT_EQ(Track(3), c.breath) << c.what;
        EXPECT_EQ(heroine_->model->trackWeight[3], c.breathWeight) << c.what;
    }
}

// Her skirt hangs in a wind of 20 downward, plus ten times the map's wind and the push of the
// wind shapes she stands in; without a map only the 20 downward.
TEST_F(HeroineOnStage, HerSkirtWindIsTheMapsAndTheShapesPushOverADropOfTwenty) {
    struct Case {
        const char* what;
        bool map;
        const char* shape;  // a wind shape around her, or none
        float x, y, z;
    } const cases[] = {
        {"no map, no shape", false, nullptr, 0, -20, 0},
        {"no map, a shape", false, "1 2 -3", 0, -20, 0},
        // (0.5 + 0.2) x 10, (0.25 + 0.4) x 10 - 20, (-1 - 0.6) x 10
        {"map and shape", true, "1 2 -3", 7, -13.5f, -16},
        {"map only", true, nullptr, 5, -17.5f, -10},
    };
    for (const Case& c : cases) {
        delete stage_->map;
        stage_->map = nullptr;
        if (c.map) {
            stage_->map = new Map;
            stage_->map->windAcc[0] = 0.5f;
            stage_->map->windAcc[1] = 0.25f;
            stage_->map->windAcc[2] = -1;
            stage_->map->windRand = 0;
        }
        phys::Actor* box = c.shape ? WindBox(c.shape) : nullptr;
        heroine_->Update();
        phys::Vec3 w = SkirtWind();
        EXPECT_NEAR(w.x, c.x, 1e-5f) << c.what;
        EXPECT_NEAR(w.y, c.y, 1e-5f) << c.what;
        EXPECT_NEAR(w.z, c.z, 1e-5f) << c.what;
        if (box)
            app_->physics->scene->ReleaseActor(*box);
    }
}

}  // namespace
