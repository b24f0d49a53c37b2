// Sound effects and voices: the volume convention, wave images and loop sidecars loaded or
// refused, loop points, the listener for every camera direction, and the music ducking.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "SoundTestSupport.h"
#include "engine/App.h"
#include "engine/Config.h"
#include "engine/Log.h"
#include "engine/sound/COggDecoder.h"
#include "engine/sound/Sound.h"
#include "engine/sound/WaveFile.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/audio/SoundBuffer3D.h"
#include "platform/audio/SoundEvent.h"
#include "platform/os/Thread.h"
#include "stage/MainPhase.h"

using namespace soundtest;

namespace {

std::string Le16(uint16_t v) {
    // The low byte comes first, as RIFF stores numbers: 0x1234 becomes 34 12.
    return std::string{char(v & 0xff), char(v >> 8)};
}
std::string Le32(uint32_t v) {
    return Le16(uint16_t(v & 0xffff)) + Le16(uint16_t(v >> 16));
}
// The size is given apart from the body, so a case can state a length that the data does not have.
std::string Chunk(const std::string& id, const std::string& body, uint32_t size) {
    return id + Le32(size) + body;
}
std::string Chunk(const std::string& id, const std::string& body) {
    return Chunk(id, body, uint32_t(body.size()));
}
std::string Riff(const std::string& form, const std::string& chunks) {
    // The RIFF size counts the 4-byte form name and all chunks, but not its own 8-byte header.
    return Chunk("RIFF", form + chunks);
}
std::string Fmt(uint16_t tag, uint16_t channels, uint16_t bits) {
    // One frame holds a sample for each channel: 2 channels of 16 bits give 4 bytes, and the byte
    // rate is kRate times that. The result is the plain 16-byte format, to which cases append
    // cbSize themselves.
    uint16_t align = uint16_t(channels * bits / 8);
    return Le16(tag) + Le16(channels) + Le32(kRate) + Le32(kRate * align) + Le16(align) + Le16(bits);
}

TEST(SoundConventions, VolumePanAndDuckTables) {
    // A level t out of a maximum m becomes hundredths of a decibel. One step below full, 126 of
    // 127, still counts as full, and level 0 reaches -10000 only with the maximum 127; out of 100
    // it gives -6203.
    struct Volume {
        int32_t t, m, v;
    } volumes[] = {
        {127, 127, 0}, {0, 127, -10000}, {64, 127, -2462}, {126, 127, 0},
        {100, 100, 0}, {70, 100, -558},  {0, 100, -6203},
    };
    for (const Volume& c : volumes) {
        EXPECT_EQ(SoundVolume(c.t, c.m), c.v) << c.t << "/" << c.m;
    }
    EXPECT_EQ(SoundPan(0), -10000);
    EXPECT_EQ(SoundPan(64), 0);
    EXPECT_EQ(SoundPan(128), 10000);
    // Each step from the middle is 10000 / 64 = 156.25, so 63 steps give -9843.75, which becomes
    // -9844.
    EXPECT_EQ(SoundPan(1), -9844);
    // Each level takes 5 percent off and drops the fraction: level 1 is 66.5, so 66, and level 3
    // is 59.5, so 59. Level 6 is the lowest at 70 percent, and level 7 stays there.
    const int32_t ducked[] = {70, 66, 63, 59, 56, 52, 49, 49};
    for (int k = 0; k <= 7; ++k) {
        EXPECT_EQ(DuckedMusicVolume(70, k), ducked[k]) << "level " << k;
    }
}

TEST(SoundWaveFile, WaveImagesAreLoadedOrRefused) {
    // 400 bytes are whole frames for each accepted format below, and the value is not zero, so a
    // byte that was really read differs from the cleared output vector.
    std::string pcm(400, '\x10');
    // The odd LIST body is 7 bytes long, and its pad byte is not counted in the size. In the
    // whole-frames case 399 bytes hold 99 frames of 4 bytes, so 396 remain. A size too large for
    // the image is cut down for the data chunk, but makes the parser miss what follows any other
    // chunk.
    struct Case {
        const char* name;
        std::string image;
        bool ok;
        uint32_t dataBytes;
        uint16_t channels;
    } cases[] = {
        {"mono 16-bit", Riff("WAVE", Chunk("fmt ", Fmt(1, 1, 16)) + Chunk("data", pcm)), true, 400, 1},
        {"stereo 8-bit", Riff("WAVE", Chunk("fmt ", Fmt(1, 2, 8)) + Chunk("data", pcm)), true, 400, 2},
        {"LIST before fmt, odd chunk with pad byte",
         Riff("WAVE", Chunk("LIST", "INFOabc") + '\0' + Chunk("fmt ", Fmt(1, 1, 16)) + Chunk("data", pcm)),
         true, 400, 1},
        {"non-PCM with cbSize",
         Riff("WAVE", Chunk("fmt ", Fmt(2, 1, 16) + Le16(2) + "xy") + Chunk("data", pcm)), true, 400, 1},
        {"truncated data chunk is clamped",
         Riff("WAVE", Chunk("fmt ", Fmt(1, 1, 16)) + Chunk("data", pcm, 100000)), true, 400, 1},
        {"truncated data chunk keeps whole frames only",
         Riff("WAVE", Chunk("fmt ", Fmt(1, 2, 16)) + Chunk("data", pcm.substr(0, 399), 100000)), true, 396,
         2},
        {"float with an empty extension",
         Riff("WAVE", Chunk("fmt ", Fmt(3, 1, 32) + Le16(0)) + Chunk("data", pcm)), true, 400, 1},
        {"cbSize past the fmt chunk",
         Riff("WAVE", Chunk("fmt ", Fmt(2, 1, 16) + Le16(60) + "xy") + Chunk("data", pcm)), false, 0, 0},
        {"fmt shorter than 16 bytes",
         Riff("WAVE", Chunk("fmt ", Fmt(1, 1, 16).substr(0, 12)) + Chunk("data", pcm)), false, 0, 0},
        {"no data chunk", Riff("WAVE", Chunk("fmt ", Fmt(1, 1, 16))), false, 0, 0},
        {"not WAVE", Riff("AVI ", Chunk("fmt ", Fmt(1, 1, 16)) + Chunk("data", pcm)), false, 0, 0},
        {"not RIFF", Chunk("RIFX", "WAVE" + Chunk("fmt ", Fmt(1, 1, 16)) + Chunk("data", pcm)), false, 0, 0},
        {"huge LIST size hides the rest",
         Riff("WAVE", Chunk("LIST", "INFO", 0xfffffff0u) + Chunk("fmt ", Fmt(1, 1, 16)) + Chunk("data", pcm)),
         false, 0, 0},
        {"cut inside the header", std::string("RIFF\x10\0\0\0WA", 10), false, 0, 0},
        {"empty", std::string(), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveFile wave;
        bool ok = wave.Open(reinterpret_cast<const uint8_t*>(c.image.data()), uint32_t(c.image.size()));
        ASSERT_EQ(ok, c.ok);
        if (!ok) {
            // A refused image leaves no format behind, so format can be tested for null after a
            // failure.
            EXPECT_EQ(wave.format, nullptr);
            continue;
        }
        EXPECT_EQ(wave.DataSize(), c.dataBytes);
        EXPECT_EQ(wave.format->channels, c.channels);
        // The buffer is 50 bytes larger than the data, so Read has to stop at the end of the sound
        // by itself and report the shorter count.
        std::vector<uint8_t> out(c.dataBytes + 50);
        uint32_t got = 0;
        ASSERT_TRUE(wave.Read(out.data(), uint32_t(out.size()), &got));
        EXPECT_EQ(got, c.dataBytes);
        EXPECT_EQ(out[0], 0x10);
        // The whole sound has been read by now; after the reset the size must again be the full
        // one.
        EXPECT_TRUE(wave.ResetFile());
        EXPECT_EQ(wave.DataSize(), c.dataBytes);
    }
}

class SoundTest : public ::testing::Test {
protected:
    // There is no such file, so the tests run on the defaults of Config, such as a music volume of
    // 70.
    SoundTest() : config_("/nonexistent/QM.ini") {}
    void SetUp() override {
        // Sound is handed the device here, and the tests reach it afterwards through
        // sound_->device.
        audio::AudioDevice* device = OpenLoopbackUnformatted();
        ASSERT_NE(device, nullptr);
        sound_.reset(new Sound);
        // With false no threads run, so the tests make the passes themselves and each result is
        // repeatable. SoundThreads below passes true.
        sound_->InitOn(device, &config_, false);
        ASSERT_NE(sound_->device, nullptr);
    }
    void TearDown() override {
        // The buffers go before the Sound, because releasing one changes it: its loop entry and,
        // if it is the voice, the voice pointer are cleared.
        for (audio::SoundBuffer*& b : slots_) {
            if (b) {
                b->Release();
            }
            b = nullptr;
        }
        sound_.reset();
    }
    // This hides the free function of the same name, so the call has to be qualified.
    std::vector<float> Render(uint32_t frames) { return soundtest::Render(sound_->device, frames); }
    // Renders in slices, running one loop-thread pass after each.
    std::vector<float> RenderWithLoopThread(uint32_t frames) {
        std::vector<float> all;
        // The loop position is only looked at between slices, so a sound can run past its loop end
        // by up to 512 frames before it is brought back.
        for (uint32_t done = 0; done < frames; done += 512) {
            std::vector<float> part = Render(512);
            all.insert(all.end(), part.begin(), part.end());
            sound_->LoopPass(0);
        }
        return all;
    }

    Config config_;
    std::unique_ptr<Sound> sound_;
    // Each slot owns one reference. LoadSE releases what a slot already holds, so unused slots
    // must be null.
    audio::SoundBuffer* slots_[16] = {};
    MountedPacks packs_;
};

TEST_F(SoundTest, SystemSoundIsHeardAtTheConventionsVolume) {
    std::string image = ReadFile(StageFile("QM_Pack/System/CursorOK.wav"));
    ASSERT_FALSE(image.empty()) << "demo content not generated";
    PackWriter w;
    w.Add("System\\CursorOK.wav", image);
    w.Add("System\\Tone.wav", SineWave(kRate, 1000, 0.5));
    ASSERT_TRUE(packs_.Mount(w));
    ASSERT_TRUE(sound_->LoadSE("System\\CursorOK.wav", &slots_[0]));
    ASSERT_TRUE(sound_->PlaySE(slots_[0], 127, 64, false, false));
    std::vector<float> out = Render(8192);
    EXPECT_GT(Rms(out, 0, 0, 8192), 0.05) << "the system sound is heard";
    EXPECT_NEAR(Rms(out, 0, 0, 8192), Rms(out, 1, 0, 8192), 1e-4) << "pan 64 is the middle";

    ASSERT_TRUE(sound_->LoadSE("System\\Tone.wav", &slots_[1]));
    // seVol is the setting in percent and vol the call's own level up to 127. With 50 percent, 127
    // becomes 63.5 and is cut to 63. The voice row expects 85 percent although seVol is 100, so
    // voices do not follow the effect setting.
    struct Case {
        int32_t seVol, vol, pan;
        bool voice;
        int32_t expectDb, expectPanDb;
    } cases[] = {
        {100, 127, 64, false, 0, 0},
        {100, 64, 64, false, -2462, 0},
        {50, 127, 64, false, SoundVolume(63, 127), 0},
        {100, 127, 0, false, 0, -10000},
        {100, 127, 96, false, 0, 5000},
        {100, 127, 64, true, SoundVolume(85 * 127 / 100, 127), 0},
    };
    // The root mean square of a sine is its amplitude divided by the square root of 2, here about
    // 0.354, so the quotients below are plain gains.
    const double full = 0.5 / std::sqrt(2.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seVol << " " << c.vol << " " << c.pan << " " << c.voice);
        config_.SEVol = c.seVol;
        ASSERT_TRUE(sound_->PlaySE(slots_[1], c.vol, c.pan, false, c.voice));
        EXPECT_EQ(slots_[1]->Volume(), c.expectDb);
        std::vector<float> tone = Render(8192);
        // Hundredths of a decibel become a factor: -2462 gives 10 to the power -1.231, about
        // 0.059.
        double gain = std::pow(10.0, c.expectDb / 2000.0);
        // Panning only lowers the far side and never raises the near one. Pan 96 gives 5000, which
        // takes the left channel down to about 0.003 and leaves the right as it is.
        double left = c.expectPanDb > 0 ? gain * std::pow(10.0, -c.expectPanDb / 2000.0) : gain;
        double right = c.expectPanDb < 0 ? gain * std::pow(10.0, c.expectPanDb / 2000.0) : gain;
        // The fixed part of the tolerance is for the channel that is panned away, where 2 percent
        // of almost nothing would be too strict.
        EXPECT_NEAR(Rms(tone, 0, 1024, 8192) / full, left, 0.02 * left + 0.002);
        EXPECT_NEAR(Rms(tone, 1, 1024, 8192) / full, right, 0.02 * right + 0.002);
    }
    // The setting is read at each call through the config pointer, so it works on sounds already
    // loaded and also stops new ones from loading.
    config_.SE = 0;
    EXPECT_FALSE(sound_->PlaySE(slots_[1], 127, 64, false, false));
    EXPECT_FALSE(sound_->LoadSE("System\\Tone.wav", &slots_[2]));
}

TEST_F(SoundTest, LoopSidecarsAreReadOrRefused) {
    PackWriter w;
    // Positions are in bytes, and the end is the start known so far plus the length. Plain gives
    // 1000 + 2000 = 3000. With the length first the start is still 0, so the end stays 2000 when
    // the start follows. 8000 frames are 16000 bytes, so an end at 91000 is refused, as is a loop
    // without any span.
    struct Case {
        const char* name;
        const char* sli;  // null: no sidecar
        bool entry;
        uint32_t start, end;
    } cases[] = {
        {"Plain", "LoopStart=1000\nLoopLength=2000\n", true, 1000, 3000},
        {"Crlf", "LoopStart = 400 , x\r\n\r\n# note\r\nLoopLength\t600\r\n", true, 400, 1000},
        {"LengthFirst", "LoopLength=2000\nLoopStart=1000\n", true, 1000, 2000},
        {"Missing", nullptr, false, 0, 0},
        {"PastTheData", "LoopStart=1000\nLoopLength=90000\n", false, 0, 0},
        {"Backwards", "LoopStart=5000\nLoopLength=0\n", false, 0, 0},
        {"Junk", "\x01\x02\x03", false, 0, 0},
    };
    for (const Case& c : cases) {
        std::string base = std::string("SE\\") + c.name;
        w.Add(base + ".wav", SineWave(8000, 500, 0.3));
        if (c.sli) {
            w.Add(base + ".SLI", c.sli);
        }
    }
    ASSERT_TRUE(packs_.Mount(w));
    int slot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int before = sound_->loopCount;
        // A missing or refused sidecar costs only the loop; the sound itself must load in each
        // case.
        ASSERT_TRUE(sound_->LoadSE((std::string("SE\\") + c.name + ".wav").c_str(), &slots_[slot]));
        // A new entry goes at the end, so its index is the count from before the load.
        ASSERT_EQ(sound_->loopCount, before + (c.entry ? 1 : 0));
        if (c.entry) {
            EXPECT_EQ(sound_->loopStart[before], c.start);
            EXPECT_EQ(sound_->loopEnd[before], c.end);
            EXPECT_EQ(sound_->loopBuffers[before], slots_[slot]);
        }
        ++slot;
    }
    // A 3D sound takes an entry too, but its loop never triggers: it plays to its end.
    audio::SoundBuffer3D* controls = nullptr;
    int before = sound_->loopCount;
    ASSERT_TRUE(sound_->LoadSE3D("SE\\Plain.wav", &slots_[slot], &controls));
    EXPECT_EQ(sound_->loopCount, before + 1);
    const float here[3] = {0, 0, 1}, still[3] = {0, 0, 0};
    // The loop end at byte 3000 is frame 1500, reached early in the 8000 frames. If the loop
    // worked for this sound, it would still be playing after the render.
    ASSERT_TRUE(sound_->PlaySE3D(slots_[slot], controls, here, still, false));
    RenderWithLoopThread(8000 + 2048);
    EXPECT_FALSE(slots_[slot]->IsPlaying());
    // The 3D controls are a reference of their own, apart from the buffer that TearDown releases.
    controls->Release();
    // Only the last extension is replaced, and a name without a dot has no sidecar name.
    EXPECT_EQ(LoopFileName("Chapter\\1\\Hum.wav"), "Chapter\\1\\Hum.SLI");
    EXPECT_EQ(LoopFileName("NoDot"), "");
}

TEST_F(SoundTest, OnlyEightSoundsGetLoopEntriesAndReleasedOnesAreForgotten) {
    PackWriter w;
    for (int i = 0; i < 9; ++i) {
        w.Add("SE\\L" + std::to_string(i) + ".wav", SineWave(4000, 500, 0.3));
        w.Add("SE\\L" + std::to_string(i) + ".SLI", "LoopStart=100\nLoopLength=1000\n");
    }
    ASSERT_TRUE(packs_.Mount(w));
    for (int i = 0; i < 9; ++i) {
        // The ninth load must succeed too: a full table costs the sound its loop, not its
        // playback.
        ASSERT_TRUE(sound_->LoadSE(("SE\\L" + std::to_string(i) + ".wav").c_str(), &slots_[i]));
    }
    EXPECT_EQ(sound_->loopCount, kLoopEntries);
    // This pointer is kept for comparing only. The buffer behind it may be gone after the reload,
    // so it must not be used.
    audio::SoundBuffer* first = slots_[0];
    // Reloading the slot releases the old buffer: its entry stays counted but forgets it.
    ASSERT_TRUE(sound_->LoadSE("SE\\L0.wav", &slots_[0]));
    EXPECT_EQ(sound_->loopCount, kLoopEntries);
    for (int i = 0; i < kLoopEntries; ++i) {
        EXPECT_NE(sound_->loopBuffers[i], first);
    }
    // The emptied entry is not given to the reloaded sound, because the count is already at its
    // limit.
    EXPECT_EQ(sound_->loopBuffers[0], nullptr);
    sound_->PlaySE(slots_[1], 127, 64, false, false);
    // The sound is 4000 frames long, so after 8192 frames only its loop can keep it playing, and
    // the passes have to get past the empty entry 0 to serve it.
    RenderWithLoopThread(8192);
    EXPECT_TRUE(slots_[1]->IsPlaying()) << "the loop thread still serves the other entries";
}

TEST_F(SoundTest, LoopPointsBringASingleSoundBackToTheLoopStart) {
    // 0.25 s of sound: the second quarter loops. Without the loop flag it plays on.
    const uint32_t frames = kRate / 4;
    // With kRate at 44100 there are 11025 frames or 22050 bytes, and the loop runs from byte 5512
    // to 11024. Multiplying by 2 after the division keeps both points even, on whole 16-bit
    // frames.
    PackWriter w;
    w.Add("SE\\Hum.wav", SineWave(frames, 300, 0.4));
    w.Add("SE\\Hum.SLI",
          "LoopStart=" + std::to_string(frames / 4 * 2) + "\nLoopLength=" + std::to_string(frames / 4 * 2));
    ASSERT_TRUE(packs_.Mount(w));
    ASSERT_TRUE(sound_->LoadSE("SE\\Hum.wav", &slots_[0]));
    ASSERT_EQ(sound_->loopCount, 1);
    ASSERT_TRUE(sound_->PlaySE(slots_[0], 127, 64, false, false));
    for (int round = 0; round < 6; ++round) {
        // Half the length is rounded up to 11 slices, 5632 frames or 11264 bytes, so even the
        // first round passes the loop end. Without the loop the sound would be over after the
        // second.
        RenderWithLoopThread(frames / 2);
        uint32_t cursor = 0;
        ASSERT_TRUE(slots_[0]->GetCurrentPosition(&cursor));
        ASSERT_TRUE(slots_[0]->IsPlaying()) << "after " << round + 1 << " half-lengths";
        EXPECT_GE(cursor, sound_->loopStart[0]);
        // The margin is 2048 frames of 2 bytes, since the cursor is only moved back between
        // slices.
        EXPECT_LT(cursor, sound_->loopEnd[0] + 2 * 2048);
    }
}

TEST_F(SoundTest, ListenerKeepsLeftAndRightForEveryCameraDirection) {
    PackWriter w;
    w.Add("SE\\Mono.wav", SineWave(kRate, 700, 0.5));
    ASSERT_TRUE(packs_.Mount(w));
    audio::SoundBuffer3D* controls = nullptr;
    ASSERT_TRUE(sound_->LoadSE3D("SE\\Mono.wav", &slots_[0], &controls));
    ASSERT_NE(controls, nullptr);
    // In a left-handed world the right of a front (x, y, z) lies along (z, 0, -x): facing +z it is
    // +x, and facing +x it is -z. Straight up and down leave nothing of that, and there +x is
    // expected.
    struct Case {
        const char* name;
        float front[3];
        float right[3];  // the camera's right in the game's left-handed world
    } cases[] = {
        {"+z", {0, 0, 1}, {1, 0, 0}},
        {"-z", {0, 0, -1}, {-1, 0, 0}},
        {"+x", {1, 0, 0}, {0, 0, -1}},
        {"-x", {-1, 0, 0}, {0, 0, 1}},
        {"down", {0, -1, 0.0f}, {1, 0, 0}},
        {"up", {0, 1, 0.0f}, {1, 0, 0}},
        {"slanted", {1, -1, 1}, {0.7071f, 0, -0.7071f}},
    };
    // An origin away from zero makes sure that the sound's place is taken relative to the
    // listener.
    const float origin[3] = {5, 2, -3};
    const float still[3] = {0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first argument of SetListener is the point looked at and the second the eye, so
        // their difference is the facing direction.
        float at[3] = {origin[0] + c.front[0], origin[1] + c.front[1], origin[2] + c.front[2]};
        ASSERT_TRUE(sound_->SetListener(at, origin, still));
        // Testing both sides catches swapped channels as well as an output that favours one of
        // them.
        for (int side : {1, -1}) {
            float p[3] = {origin[0] + side * 3 * c.right[0], origin[1] + side * 3 * c.right[1],
                          origin[2] + side * 3 * c.right[2]};
            ASSERT_TRUE(sound_->PlaySE3D(slots_[0], controls, p, still, false));
            std::vector<float> out = Render(8192);
            double left = Rms(out, 0, 1024, 8192), right = Rms(out, 1, 1024, 8192);
            if (side > 0) {
                EXPECT_GT(right, 2 * left) << "a sound on the right";
            } else {
                EXPECT_GT(left, 2 * right) << "a sound on the left";
            }
        }
    }
    const float same[3] = {1, 1, 1};
    EXPECT_FALSE(sound_->SetListener(same, same, still)) << "no direction to face";
    controls->Release();
}

// The stage places the listener from its camera and gives sounds as offsets from the eye: a
// sound at the camera's right is heard on the right whichever way the camera looks.
TEST_F(SoundTest, StageCameraHearsItsRightOnTheRight) {
    PackWriter w;
    w.Add("SE\\Mono.wav", SineWave(kRate, 700, 0.5));
    ASSERT_TRUE(packs_.Mount(w));
    audio::SoundBuffer3D* controls = nullptr;
    ASSERT_TRUE(sound_->LoadSE3D("SE\\Mono.wav", &slots_[0], &controls));
    // gApp is global, so the old value must be put back for the tests that follow.
    App* saved = gApp;
    App app;
    app.sound = sound_.get();
    gApp = &app;
    {
        // The inner block ends the stage while gApp still points to a living App.
        MainPhase stage;
        stage.state = kStageClear;  // the camera holds still; only the listener follows it
        const float target[3] = {10, 1, -4}, still[3] = {0, 0, 0};
        for (float yaw : {0.0f, 1.5707963f, 3.1415927f, -1.5707963f}) {
            SCOPED_TRACE(yaw);
            // Yaw 0 faces +z with +x on the right, and a quarter turn faces +x with -z on the
            // right, the same rule as in the listener test.
            const float front[3] = {std::sin(yaw), 0, std::cos(yaw)}, right[3] = {front[2], 0, -front[0]};
            for (int i = 0; i < 3; ++i) {
                // Current and wanted positions are set alike, so UpdateCamera has no distance left
                // to cover. For yaw 0 the eye is at (10, 4, -12), 8 behind the target and 3 above
                // it.
                stage.cameraTarget[i] = stage.cameraTargetDest[i] = target[i];
                stage.cameraEye[i] = stage.cameraEyeDest[i] =
                    target[i] - 8 * front[i] + (i == 1 ? 3.0f : 0.0f);
            }
            // This places the listener through gApp->sound, so it has to come before the sound is
            // played.
            stage.UpdateCamera();
            for (int side : {1, -1}) {
                float at[3];
                // For yaw 0 and the right side this is (14, 1, -4) minus (10, 4, -12), so (4, -3,
                // 8): ahead, below and to the right of the eye.
                for (int i = 0; i < 3; ++i) at[i] = target[i] + side * 4 * right[i] - stage.cameraEye[i];
                ASSERT_TRUE(sound_->PlaySE3D(slots_[0], controls, at, still, false));
                std::vector<float> out = Render(8192);
                double left = Rms(out, 0, 1024, 8192), heard = Rms(out, 1, 1024, 8192);
                if (side > 0)
                    EXPECT_GT(heard, 2 * left) << "a sound on the camera's right";
                else
                    EXPECT_GT(left, 2 * heard) << "a sound on the camera's left";
            }
        }
    }
    // The fixture still owns the Sound, so the borrowed pointer is taken out before app goes out
    // of scope.
    app.sound = nullptr;
    gApp = saved;
    controls->Release();
}

TEST_F(SoundTest, PlayVoiceTurnsTheDuckCounterAsTheStateSays) {
    PackWriter w;
    w.Add("V\\Voice.wav", SineWave(2048, 400, 0.3));
    ASSERT_TRUE(packs_.Mount(w));
    ASSERT_TRUE(sound_->LoadSE("V\\Voice.wav", &slots_[0]));
    // PlayVoice needs music to lower. A decoder without a device has no buffer, which is enough
    // here because only the counter is checked.
    sound_->music = new COggDecoder(65536, nullptr, "BGM\\None.ogg", false);
    // Negative values are the way down and positive ones the way back up. From rest or on the way
    // down the counter starts at -1; on the way up it turns round at the same level, 3 to -3.
    // Above 6 the music is still at its lowest, so 9 and 12 both turn to -6.
    const int32_t cases[][2] = {{0, -1}, {-7, -1}, {-3, -1}, {3, -3}, {6, -6}, {9, -6}, {12, -6}};
    for (const auto& c : cases) {
        sound_->duckCounter = c[0];
        sound_->PlaySE(slots_[0], 127, 64, false, true);
        sound_->PlayVoice(slots_[0]);
        EXPECT_EQ(sound_->duckCounter, c[1]) << "from " << c[0];
        EXPECT_EQ(sound_->voice, slots_[0]);
    }
    // With calm set, the call also drops the voice that the cases above left in place.
    sound_->calm = 1;
    sound_->duckCounter = -1;
    sound_->PlayVoice(slots_[0]);
    EXPECT_EQ(sound_->voice, nullptr) << "calm: no voice";
}

TEST_F(SoundTest, AVoiceLowersTheMusicAndItComesBackAfterwards) {
    std::string ogg = ReadFile(StageFile("QM_Pack/BGM/StageClear.ogg"));
    ASSERT_FALSE(ogg.empty()) << "demo content not generated";
    PackWriter w;
    w.Add("BGM\\StageClear.ogg", ogg);
    w.Add("V\\Voice.wav", SineWave(kRate / 2, 400, 0.3));
    ASSERT_TRUE(packs_.Mount(w));
    ASSERT_TRUE(sound_->LoadSE("V\\Voice.wav", &slots_[0]));
    EXPECT_FALSE(sound_->PlayBGM("BGM\\Missing.ogg")) << "no stream, no success";
    ASSERT_TRUE(sound_->PlayBGM("BGM\\StageClear.ogg"));
    ASSERT_TRUE(sound_->music->Play());
    const int32_t full = SoundVolume(config_.BGMVol, kMusicVolumeScale);
    EXPECT_EQ(sound_->music->buffer->Volume(), full);

    sound_->PlaySE(slots_[0], 127, 64, false, true);
    sound_->PlayVoice(slots_[0]);
    std::vector<int32_t> levels;
    // One round does by hand what the voice thread does in a pass. PlayVoice left the counter at
    // -1 and StepDuck moves it before setting the volume, so the first level heard is 2, or 63 of
    // 70.
    for (int pass = 0; pass < 7; ++pass) {
        sound_->StepDuck();
        sound_->CheckVoiceEnded(false);
        levels.push_back(sound_->music->volume);
    }
    EXPECT_EQ(levels, (std::vector<int32_t>{63, 59, 56, 52, 49, 49, 49}))
        << "levels 2, 3, 4, 5, 6, 6, then resting";
    EXPECT_EQ(sound_->duckCounter, kDuckLowered);
    EXPECT_EQ(sound_->music->buffer->Volume(), SoundVolume(49, kMusicVolumeScale));

    // The voice is half a second long and the 4096 frames are to spare. No pass is made during
    // this render, so the music stays lowered until the check below.
    Render(kRate / 2 + 4096);
    EXPECT_FALSE(slots_[0]->IsPlaying());
    EXPECT_TRUE(sound_->voiceEvent->Wait(0)) << "the voice's stop notification";
    // True tells the check that the stop notification came.
    sound_->CheckVoiceEnded(true);
    EXPECT_EQ(sound_->duckCounter, kDuckRaiseStart);
    levels.clear();
    // The counter falls by one each pass. It holds 49 for six passes, as values from 6 up mean the
    // lowest level, then rises for six more to 70 and rests at 0.
    for (int pass = 0; pass < 12; ++pass) {
        sound_->StepDuck();
        levels.push_back(sound_->music->volume);
    }
    EXPECT_EQ(levels, (std::vector<int32_t>{49, 49, 49, 49, 49, 49, 52, 56, 59, 63, 66, 70}));
    EXPECT_EQ(sound_->music->buffer->Volume(), full);
    EXPECT_EQ(sound_->duckCounter, 0);

    sound_->StopBGM();
    // Stopping keeps the stream and its buffer, which is why the volume call below can start it
    // again.
    EXPECT_FALSE(sound_->music->buffer->IsPlaying());
    sound_->SetBGMVolume(50);
    EXPECT_EQ(config_.BGMVol, 50);
    EXPECT_TRUE(sound_->music->buffer->IsPlaying()) << "setting the volume plays the music";
    EXPECT_EQ(sound_->music->buffer->Volume(), SoundVolume(50, kMusicVolumeScale));
}

TEST_F(SoundTest, ReleasedOrSilentVoicesBringTheMusicBack) {
    std::string ogg = ReadFile(StageFile("QM_Pack/BGM/StageClear.ogg"));
    PackWriter w;
    w.Add("BGM\\StageClear.ogg", ogg);
    w.Add("V\\Voice.wav", SineWave(kRate, 400, 0.3));
    ASSERT_TRUE(packs_.Mount(w));
    ASSERT_TRUE(sound_->PlayBGM("BGM\\StageClear.ogg"));
    ASSERT_TRUE(sound_->LoadSE("V\\Voice.wav", &slots_[0]));
    sound_->PlaySE(slots_[0], 127, 64, false, true);
    sound_->PlayVoice(slots_[0]);
    sound_->StepDuck();
    // The release must clear the voice at once, since no later pass may touch this buffer, and
    // must also start the way back up.
    slots_[0]->Release();  // the owner lets it go while it plays
    slots_[0] = nullptr;
    EXPECT_EQ(sound_->voice, nullptr);
    EXPECT_EQ(sound_->duckCounter, kDuckRaiseStart);
    ASSERT_TRUE(sound_->LoadSE("V\\Voice.wav", &slots_[0]));
    // A voice that never started (stopped at once) is found silent on the next pass.
    sound_->duckCounter = 0;
    sound_->PlaySE(slots_[0], 127, 64, false, true);
    sound_->PlayVoice(slots_[0]);
    slots_[0]->Stop();
    // The result is dropped and false passed below, so the pass has to see from the buffer itself
    // that the voice is silent.
    sound_->voiceEvent->Wait(0);
    sound_->CheckVoiceEnded(false);
    EXPECT_EQ(sound_->voice, nullptr);
    EXPECT_EQ(sound_->duckCounter, kDuckRaiseStart);
}

TEST_F(SoundTest, UnplayableFilesFailWithOneLogLineEach) {
    TempFolder temp;
    ASSERT_TRUE(OpenLog(temp.File("log.txt")));
    std::string pcm(400, '\x10');
    // reason is a piece of text that the log line must contain. WaveFile itself opens the float
    // image, as the table above shows, so that refusal comes from the later check for playable
    // formats.
    struct Case {
        const char* name;
        std::string image;
        const char* reason;
    } cases[] = {
        {"SE\\Deep.wav", Riff("WAVE", Chunk("fmt ", Fmt(1, 1, 24)) + Chunk("data", pcm)), "8 or 16 bits"},
        {"SE\\Float.wav", Riff("WAVE", Chunk("fmt ", Fmt(3, 1, 32) + Le16(0)) + Chunk("data", pcm)),
         "not PCM"},
        {"SE\\NoChannels.wav", Riff("WAVE", Chunk("fmt ", Fmt(1, 0, 16)) + Chunk("data", pcm)), "channels"},
        {"SE\\Empty.wav", Riff("WAVE", Chunk("fmt ", Fmt(1, 1, 16)) + Chunk("data", "")), "no sound data"},
        {"SE\\Broken.wav", "RIFF", "not a RIFF/WAVE file"},
    };
    PackWriter w;
    for (const Case& c : cases) {
        w.Add(c.name, c.image);
    }
    // The length is given because the text holds a zero byte; without it the string would end
    // after OggS.
    w.Add("BGM\\Cut.ogg", std::string("OggS\0\2", 6));
    ASSERT_TRUE(packs_.Mount(w));
    for (const Case& c : cases) {
        EXPECT_FALSE(sound_->LoadSE(c.name, &slots_[0])) << c.name;
    }
    // Music is switched on explicitly, so the failure below is due to the cut stream and not to
    // the setting.
    config_.BGM = 1;
    EXPECT_FALSE(sound_->PlayBGM("BGM\\Cut.ogg"));
    // The log is closed before it is read, so that everything written to it is in the file.
    CloseLog();
    std::string log = ReadFile(temp.File("log.txt"));
    for (const Case& c : cases) {
        std::string line = std::string(c.name) + ": cannot be played";
        size_t at = log.find(line);
        ASSERT_NE(at, std::string::npos) << c.name << "\n" << log;
        // A second search from just behind the first hit makes sure that the failure was not
        // logged twice.
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "one line for " << c.name;
        std::string found = log.substr(at, log.find('\n', at) - at);
        EXPECT_NE(found.find(c.reason), std::string::npos) << found;
    }
    EXPECT_NE(log.find("BGM\\Cut.ogg: cannot be played"), std::string::npos) << log;
}

TEST(SoundHeadless, WithoutADeviceItLogsAndStaysSilent) {
    TempFolder temp;
    ASSERT_TRUE(OpenLog(temp.File("log.txt")));
    Config config("/nonexistent/QM.ini");
    {
        Sound sound;
        // A null device stands for a machine without sound. Even with threads asked for, each call
        // below must return without effect.
        sound.InitOn(nullptr, &config, true);
        EXPECT_EQ(sound.device, nullptr);
        audio::SoundBuffer* slot = nullptr;
        EXPECT_FALSE(sound.LoadSE("System\\CursorOK.wav", &slot));
        EXPECT_EQ(slot, nullptr);
        EXPECT_FALSE(sound.PlaySE(nullptr, 127, 64, false, false));
        EXPECT_FALSE(sound.PlayBGM("BGM\\MainTitle.ogg"));
        // The calls without an expectation are checked just by returning.
        sound.StopBGM();
        sound.SetBGMVolume(50);
        const float v[3] = {0, 0, 1}, o[3] = {0, 0, 0};
        EXPECT_FALSE(sound.SetListener(v, o, o));
        sound.PlayVoice(nullptr);
    }
    // The Sound has ended with its block, so whatever it logs on the way out is also in the file.
    CloseLog();
    std::string log = ReadFile(temp.File("log.txt"));
    EXPECT_NE(log.find("DirectSound"), std::string::npos) << log;
}

}  // namespace

namespace {

TEST(SoundThreads, TheVoiceThreadLowersTheMusicAndBringsItBack) {
    // The packs and the config are declared before the Sound, so they outlive it and the threads
    // that read them.
    MountedPacks packs;
    PackWriter w;
    w.Add("BGM\\StageClear.ogg", ReadFile(StageFile("QM_Pack/BGM/StageClear.ogg")));
    w.Add("V\\Voice.wav", SineWave(kRate / 4, 400, 0.3));
    ASSERT_TRUE(packs.Mount(w));
    Config config("/nonexistent/QM.ini");
    Sound sound;
    // True starts the threads. From here on no pass is made by hand, and the volume moves on their
    // time.
    sound.InitOn(OpenLoopbackUnformatted(), &config, true);
    ASSERT_NE(sound.device, nullptr);
    audio::SoundBuffer* voice = nullptr;
    ASSERT_TRUE(sound.LoadSE("V\\Voice.wav", &voice));
    ASSERT_TRUE(sound.PlayBGM("BGM\\StageClear.ogg"));
    ASSERT_TRUE(sound.music->Play());
    sound.PlaySE(voice, 127, 64, false, true);
    sound.PlayVoice(voice);
    int32_t lowest = sound.music->volume;
    bool back = false;
    std::vector<float> music;
    // Mixed a little faster than real time, so the threads see the voice end in time.
    for (int step = 0; step < 400 && !back; ++step) {
        std::vector<float> out = Render(sound.device, 1024);
        music.insert(music.end(), out.begin(), out.end());
        // 1024 frames are about 23 ms of sound, so a wait of 15 ms runs the mixer ahead of the
        // clock while still giving the threads time to act.
        os::SleepMs(15);
        lowest = std::min<int32_t>(lowest, sound.music->volume);
        // Before the threads have acted, the volume is also full and the counter may be passed
        // through 0, so the music counts as back only once it has been seen lower.
        back = lowest < config.BGMVol && sound.music->volume == config.BGMVol && sound.duckCounter == 0;
    }
    ASSERT_EQ(config.BGMVol, 70);
    EXPECT_EQ(lowest, 49) << "fully lowered: 70 percent of the music volume 70";
    EXPECT_TRUE(back) << "the music comes back after the voice";
    // The positions are in frames, half the number of floats, so this measures the last 44100
    // frames rendered.
    EXPECT_GT(Rms(music, 0, music.size() / 2 - 44100, music.size() / 2), 0.02) << "the music is heard";
    // The buffer is released while the Sound still exists, because the release reports back to it.
    voice->Release();
}

}  // namespace
