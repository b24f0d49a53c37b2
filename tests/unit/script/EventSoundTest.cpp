// The event script's sounds on the mixer (a loopback device): a 2D sound's pan, a voice that
// silences the agent's others and lowers the music, and the music switched by name and mute.
#include <gtest/gtest.h>

#include <functional>
#include <lua.hpp>

#include "agent/AgentFixture.h"
#include "engine/Config.h"
#include "engine/ScriptState.h"
#include "engine/sound/COggDecoder.h"
#include "engine/sound/Sound.h"
#include "platform/audio/SoundBuffer.h"
#include "sound/SoundTestSupport.h"
#include "stage/script/EventScript.h"
#include "stage/script/HostFunctions.h"

namespace {

// Plays the event script's sounds on a mixer whose output the tests can render and measure. SetUp
// packs one tone and one piece of music under the paths the functions look for, then puts an enemy
// in slot 1, the slot the voice calls name. Teardown must release the agents' and the stage's
// buffers before the mixer that made them.
class EventSound : public AgentFixture {
protected:
    EventSound() : config_("/nonexistent/QM.ini") {}
    void SetUp() override {
        AgentFixture::SetUp();
        app_->sound = soundtest::NewLoopbackSound(&config_);
        ASSERT_NE(app_->sound, nullptr);
        std::string ogg = soundtest::ReadFile(soundtest::StageFile("QM_Pack/BGM/StageClear.ogg"));
        // The music is read from generated demo content. Without it the fixture stops here.
        ASSERT_FALSE(ogg.empty()) << "demo content not generated";
        PackWriter w;
        std::string tone = soundtest::SineWave(soundtest::kRate, 440, 0.5);
        for (const char* name :
             {"Chapter\\1\\Hum.wav", "Chapter\\1\\voice\\A.wav", "Chapter\\1\\voice\\B.wav"})
            w.Add(name, tone);
        w.Add("BGM\\Piece.ogg", ogg);
        w.Add("BGM\\1.ogg", ogg);
        // Files with digits for names, for the test that passes numbers in place of names.
        w.Add("Chapter\\1\\2.wav", tone);
        w.Add("Chapter\\1\\voice\\3.wav", tone);
        Mount(w);
        agent_ = Place<EnemyAgent>(1);
        L_ = NewScriptState();
        RegisterHostFunctions(L_, kEventFunctions, kEventFunctionCount);
    }
    void TearDown() override {
        lua_close(L_);
        stage_->ReleaseAgents();  // the buffers go before the mixer
        for (audio::SoundBuffer*& b : stage_->eventSounds) {
            if (b)
                b->Release();
            b = nullptr;
        }
        delete app_->sound;
        app_->sound = nullptr;
        AgentFixture::TearDown();
    }
    void Run(const std::string& code) {
        ASSERT_EQ(luaL_loadbuffer(L_, code.data(), code.size(), "event"), 0);
        ASSERT_EQ(lua_pcall(L_, 0, 0, 0), 0) << lua_tostring(L_, -1);
    }
    // False without music, without a buffer and with a stopped buffer alike, so tests that must
    // tell these apart check the pointers as well.
    bool MusicPlaying() {
        Sound* s = app_->sound;
        return s->music && s->music->buffer && s->music->buffer->IsPlaying();
    }

    Config config_;
    EnemyAgent* agent_ = nullptr;
    lua_State* L_ = nullptr;
};

TEST_F(EventSound, PanZeroSoundsLeft) {
    // Slot 16 is out of range and has to be ignored. The last call plays slot 0 again with 500 and
    // -3, both outside their ranges, and the rendered sound must still lean left.
    Run("LoadSE2D(0, 'Hum') PlaySE2D(0, 127, 0, 0) PlaySE2D(16, 127, 0, 0) PlaySE2D(0, 500, -3, 0)");
    ASSERT_NE(stage_->eventSounds[0], nullptr);
    std::vector<float> out = soundtest::Render(app_->sound->device, 4096);
    double left = soundtest::Rms(out, 0, 0, 4096), right = soundtest::Rms(out, 1, 0, 4096);
    EXPECT_GT(left, 0.01);
    // Four times the level is about 12 dB. The first check rules out silence, for which a
    // comparison alone would say little.
    EXPECT_GT(left, 4 * right);
}

TEST_F(EventSound, AVoiceSilencesTheAgentsOthersAndLowersTheMusic) {
    Run("BGM('Piece') SetVoice(1, 0, 'A') SetVoice(1, 1, 'B') Voice(1, 0)");
    ASSERT_NE(agent_->voiceBuffer[1], nullptr);
    EXPECT_TRUE(agent_->voiceBuffer[0]->IsPlaying());
    EXPECT_EQ(app_->sound->duckCounter.load(), -1) << "the music starts lowering";
    // Both voices belong to slot 1, so starting the second stops the first, and the mixer's
    // current voice moves to it.
    Run("Voice(1, 1)");
    EXPECT_FALSE(agent_->voiceBuffer[0]->IsPlaying());
    EXPECT_TRUE(agent_->voiceBuffer[1]->IsPlaying());
    EXPECT_EQ(app_->sound->voice, agent_->voiceBuffer[1]);
    Run("StopVoice(1)");
    EXPECT_FALSE(agent_->voiceBuffer[1]->IsPlaying());
    Run("BGMCalm(1)");
    EXPECT_EQ(app_->sound->calm.load(), 1);
    // Calm works through the same counter as a voice: -1 starts the lowering, and switching calm
    // off sets it to 6.
    EXPECT_EQ(app_->sound->duckCounter.load(), -1);
    Run("BGMCalm(0)");
    EXPECT_EQ(app_->sound->duckCounter.load(), 6);
}

TEST_F(EventSound, MusicByNameStopAndMute) {
    Run("BGM('Piece')");
    EXPECT_TRUE(MusicPlaying());
    EXPECT_EQ(app_->resetClock.load(), 1);
    // Cleared so that a reset caused by the stop could be seen.
    app_->resetClock = 0;
    // Stop is a command here and not a file name. The music object stays after it, and only the
    // playing ends.
    Run("BGM('Stop')");
    EXPECT_FALSE(MusicPlaying());
    EXPECT_NE(app_->sound->music, nullptr);
    EXPECT_EQ(app_->resetClock.load(), 0) << "stopping keeps the frame clock";
    Run("MuteBGM(1) BGM('Piece')");
    ASSERT_NE(app_->sound->music, nullptr);
    EXPECT_NE(app_->sound->music->buffer, nullptr) << "loaded";
    EXPECT_FALSE(MusicPlaying()) << "but muted";
    // Unmuting starts the piece loaded during the mute, with no second BGM call.
    Run("MuteBGM(0)");
    EXPECT_TRUE(MusicPlaying());
}

// A number where a name is expected names the file by its text.
TEST_F(EventSound, NumbersNameTheirFilesByTheirText) {
    // The condition is a function because it has to be evaluated after the row's call. The number
    // 1 becomes the text 1 and leads to BGM\1.ogg, 2 to the chapter's 2.wav and 3 to voice\3.wav.
    struct Row {
        const char* call;
        std::function<bool()> loaded;
    } rows[] = {
        {"BGM(1)", [this] { return MusicPlaying(); }},
        {"LoadSE2D(4, 2)", [this] { return stage_->eventSounds[4] != nullptr; }},
        {"SetVoice(1, 5, 3)", [this] { return agent_->voiceBuffer[5] != nullptr; }},
    };
    for (const Row& r : rows) {
        Run(r.call);
        EXPECT_TRUE(r.loaded()) << r.call;
    }
}

}  // namespace
