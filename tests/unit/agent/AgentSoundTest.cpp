// An agent's sounds on the mixer (a loopback device): the looping sound that follows its
// position, and voices that silence one another.
#include <gtest/gtest.h>

#include "agent/AgentFixture.h"
#include "engine/Config.h"
#include "engine/sound/Sound.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/audio/SoundBuffer3D.h"
#include "sound/SoundTestSupport.h"

namespace {

class AgentSound : public AgentFixture {
protected:
    AgentSound() : config_("/nonexistent/QM.ini") {}
    void SetUp() override {
        AgentFixture::SetUp();
        // The mixer is given a pointer to config_, which as a member of the fixture is still there
        // when TearDown deletes the mixer.
        app_->sound = soundtest::NewLoopbackSound(&config_);
        ASSERT_NE(app_->sound, nullptr);
        const float lookAt[3] = {0, 0, 1}, eye[3] = {0, 0, 0}, still[3] = {0, 0, 0};
        app_->sound->SetListener(lookAt, eye, still);
        PackWriter w;
        std::string tone = soundtest::SineWave(soundtest::kRate, 440, 0.5);
        for (const char* name : {"Agent\\T1\\Hum.wav", "Agent\\T1\\A.wav", "Agent\\T1\\B.wav",
                                 "Agent\\T1\\1.wav", "Agent\\T1\\2.wav"})
            w.Add(name, tone);
        Mount(w);
        agent_ = Place<EnemyAgent>(1, "");
        // Scripts name sounds without path or extension; with this folder 'Hum' becomes
        // Agent\T1\Hum.wav in the pack.
        std::strcpy(agent_->folder, "Agent\\T1");
    }
    void TearDown() override {
        stage_->ReleaseAgents();  // the buffers go before the mixer
        delete app_->sound;
        app_->sound = nullptr;
        AgentFixture::TearDown();
    }
    // Renders the next 4096 frames, which also moves playback on, and adds the levels of both
    // channels so that a sound panned to one side still counts.
    double Loudness() {
        std::vector<float> out = soundtest::Render(app_->sound->device, 4096);
        return soundtest::Rms(out, 0, 0, 4096) + soundtest::Rms(out, 1, 0, 4096);
    }

    Config config_;
    EnemyAgent* agent_ = nullptr;
};

TEST_F(AgentSound, ALoopFollowsItsCallerAndStopsOnlyWhenAskedTo) {
    Run(agent_, "SetSE(0, 'Hum')");
    audio::SoundBuffer* hum = agent_->seBuffer[0];
    ASSERT_NE(hum, nullptr);
    ASSERT_NE(agent_->se3DBuffer[0], nullptr);
    for (int frame = 0; frame < 5; ++frame) {
        Run(agent_, "LoopSE(0, 1, " + std::to_string(frame) + ", 0, 0)");
        EXPECT_TRUE(hum->IsPlaying());
        EXPECT_TRUE(hum->IsLooping());
        Loudness();
    }
    EXPECT_EQ(agent_->seBuffer[0], hum);  // still the one buffer, started once
    EXPECT_GT(Loudness(), 0.01);
    // Mode 2 leaves a running loop alone, and further down it does not start a stopped one. Mode 1
    // starts the loop or keeps it going; mode 0 stops it and rewinds it to the beginning.
    Run(agent_, "LoopSE(0, 2, 0, 0, 0)");
    EXPECT_TRUE(hum->IsPlaying());
    Run(agent_, "LoopSE(0, 0, 0, 0, 0)");
    EXPECT_FALSE(hum->IsPlaying());
    // Not 0 beforehand, so the 0 below must come from the buffer.
    uint32_t cursor = 1;
    ASSERT_TRUE(hum->GetCurrentPosition(&cursor));
    EXPECT_EQ(cursor, 0u);
    Run(agent_, "LoopSE(0, 2, 0, 0, 0)");
    EXPECT_FALSE(hum->IsPlaying());
    EXPECT_LT(Loudness(), 1e-4);
}

TEST_F(AgentSound, AVoiceSilencesTheOthersEvenFromAnEmptySlot) {
    Run(agent_, "SetVoice(0, 'A'); SetVoice(1, 'B'); Voice(0)");
    EXPECT_TRUE(agent_->voiceBuffer[0]->IsPlaying());
    Run(agent_, "Voice(1)");
    EXPECT_FALSE(agent_->voiceBuffer[0]->IsPlaying());
    EXPECT_TRUE(agent_->voiceBuffer[1]->IsPlaying());
    // Slot 5 was never given a voice: nothing new is heard, yet the voice in slot 1 stops.
    Run(agent_, "Voice(5)");
    EXPECT_FALSE(agent_->voiceBuffer[1]->IsPlaying());
    EXPECT_LT(Loudness(), 1e-4);
    Run(agent_, "Voice(32); SetVoice(-1, 'A'); SE(40)");  // out of range: nothing
    EXPECT_FALSE(agent_->voiceBuffer[0]->IsPlaying());
}

TEST_F(AgentSound, NumbersNameTheirFilesByTheirText) {
    // Lua turns a number into its text when a string is wanted, so 1 finds 1.wav. The 7 has no
    // file in the pack and leaves its slot null.
    Run(agent_, "SetSE(0, 1); SetVoice(3, 2); SetSE(1, 7)");
    EXPECT_NE(agent_->seBuffer[0], nullptr) << "Agent\\T1\\1.wav";
    EXPECT_NE(agent_->voiceBuffer[3], nullptr) << "Agent\\T1\\2.wav";
    EXPECT_EQ(agent_->seBuffer[1], nullptr) << "no 7.wav";
}

}  // namespace
