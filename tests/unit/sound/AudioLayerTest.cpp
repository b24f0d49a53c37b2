// The audio layer against OpenAL Soft's loopback device: what a played buffer sounds like,
// cursor and resume semantics, notifications, the source pool and the ring-buffer writes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "SoundTestSupport.h"
#include "TempFolder.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/audio/SoundBuffer3D.h"
#include "platform/audio/SoundEvent.h"
#include "platform/audio/SoundListener.h"

using namespace soundtest;

namespace {

const uint32_t kNotifyFlags =
    audio::kBufferCtrlPositionNotify | audio::kBufferCtrlVolume | audio::kBufferCtrlPan;

class AudioLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A loopback device mixes only when asked, so time passes for these tests just as far as
        // Render takes it, and nothing depends on the machine's speed.
        device_.reset(OpenLoopback());
        ASSERT_NE(device_, nullptr) << "OpenAL Soft loopback device unavailable";
    }
    // The buffers belong to the device, so they are released before it is destroyed.
    void TearDown() override {
        for (audio::SoundBuffer* b : buffers_) {
            b->Release();
        }
        buffers_.clear();
        device_.reset();
    }
    // A mono 16-bit sine buffer of frames frames.
    audio::SoundBuffer* Sine(uint32_t frames, double amplitude, uint32_t flags = kNotifyFlags,
                             int channels = 1) {
        // The size is in bytes: 16-bit samples take 2 bytes per channel, so 4096 mono frames need
        // 8192.
        audio::BufferDesc desc{flags, frames * 2u * uint32_t(channels),
                               audio::PcmFormat(uint16_t(channels), kRate, 16)};
        audio::SoundBuffer* b = device_->CreateBuffer(desc);
        // An ASSERT macro returns without a value and cannot be used in a function that returns a
        // pointer, hence the check followed by an explicit return.
        EXPECT_NE(b, nullptr);
        if (!b) {
            return nullptr;
        }
        std::string pcm = SinePcm(frames, 1000, amplitude, channels);
        void* p = nullptr;
        uint32_t n = 0;
        EXPECT_TRUE(b->Lock(0, 0, &p, &n));
        memcpy(p, pcm.data(), n);
        b->Unlock();
        // TearDown releases what is listed here, so a test must not release a buffer it got from
        // Sine.
        buffers_.push_back(b);
        return b;
    }

    std::unique_ptr<audio::AudioDevice> device_;
    std::vector<audio::SoundBuffer*> buffers_;
};

TEST_F(AudioLayerTest, PlayedBufferIsHeardAtItsVolumeAndPan) {
    audio::SoundBuffer* b = Sine(kRate, 0.5);
    // The RMS of a sine is its amplitude divided by the square root of 2, here about 0.354.
    const double full = 0.5 / std::sqrt(2.0);
    struct Case {
        // Volume and pan count hundredths of a decibel, so the gain is 10^(value / 2000): -2462
        // gives about 0.059. A pan of 2000 lowers the left side by 20 dB, to a tenth, and leaves
        // the right side at full level. -10000 is expected to be silence.
        int32_t volume, pan;
        double left, right;
    } cases[] = {
        {0, 0, full, full},
        {-2462, 0, full * std::pow(10.0, -2462 / 2000.0), full * std::pow(10.0, -2462 / 2000.0)},
        {0, audio::kPanLeft, full, 0.0},
        {0, audio::kPanRight, 0.0, full},
        {0, 2000, full * 0.1, full},
        {-10000, 0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
        // Each case starts from a stopped buffer with its cursor at zero, so the cases do not
        // depend on where the one before ended.
        b->Stop();
        b->SetCurrentPosition(0);
        b->SetVolume(c.volume);
        b->SetPan(c.pan);
        ASSERT_TRUE(b->Play(false));
        std::vector<float> out = Render(device_.get(), 8192);
        // Skip the mixer's gain ramp at the start.
        EXPECT_NEAR(Rms(out, 0, 1024, 8192), c.left, 0.01 * full + 0.02 * c.left);
        // The fixed part of the tolerance, about 0.0035, is what a silent channel is allowed; the
        // second part grows with the expected level.
        EXPECT_NEAR(Rms(out, 1, 1024, 8192), c.right, 0.01 * full + 0.02 * c.right);
    }
}

TEST_F(AudioLayerTest, StopKeepsTheCursorAndASinglePlayEndsAtZero) {
    audio::SoundBuffer* b = Sine(kRate / 2, 0.5);
    ASSERT_TRUE(b->Play(false));
    Render(device_.get(), 4096);
    ASSERT_TRUE(b->Stop());
    uint32_t stopped = 0;
    ASSERT_TRUE(b->GetCurrentPosition(&stopped));
    // The cursor counts bytes, so 4096 mono frames are 8192. The tolerance of 2048 bytes is 1024
    // frames, because the cursor need not match the rendered frames exactly.
    EXPECT_NEAR(double(stopped), 4096.0 * 2, 2048.0);
    EXPECT_FALSE(b->IsPlaying());
    EXPECT_EQ(device_->VoicesInUse(), 0);
    // Rendering goes on while the buffer is stopped, and the cursor must not move with it.
    Render(device_.get(), 4096);
    uint32_t still = 0;
    b->GetCurrentPosition(&still);
    EXPECT_EQ(still, stopped);

    ASSERT_TRUE(b->Play(false));
    Render(device_.get(), 4096);
    uint32_t resumed = 0;
    b->GetCurrentPosition(&resumed);
    // Play goes on from the kept cursor instead of starting over, so the two stretches add up to
    // about 16384 bytes.
    EXPECT_NEAR(double(resumed), double(stopped) + 4096.0 * 2, 2048.0);

    // This is as long as the whole buffer and so more than what is left of it. The play ends by
    // itself, rewinds the cursor and gives its source back without a call to Stop.
    Render(device_.get(), kRate / 2);
    EXPECT_FALSE(b->IsPlaying());
    uint32_t ended = 1;
    b->GetCurrentPosition(&ended);
    EXPECT_EQ(ended, 0u);
    EXPECT_EQ(device_->VoicesInUse(), 0);
}

TEST_F(AudioLayerTest, LoopingPlayGoesOnPastTheEnd) {
    audio::SoundBuffer* b = Sine(4096, 0.5);
    ASSERT_TRUE(b->Play(true));
    std::vector<float> out = Render(device_.get(), 4096 * 5);
    EXPECT_TRUE(b->IsPlaying());
    // Only the fifth pass through the buffer is measured, where a play without looping would long
    // have fallen silent.
    EXPECT_NEAR(Rms(out, 0, 4096 * 4, 4096 * 5), 0.5 / std::sqrt(2.0), 0.02);
}

TEST_F(AudioLayerTest, PositionAndStopNotificationsFire) {
    audio::SoundBuffer* b = Sine(kRate / 4, 0.5);
    audio::SoundEvent atMiddle, atStop;
    // Offsets are in bytes. The buffer has kRate / 4 frames, which is kRate / 2 bytes, so the
    // first mark lies at its middle, frame kRate / 8.
    audio::PositionNotify marks[2] = {{kRate / 4, &atMiddle}, {audio::kOffsetStop, &atStop}};
    ASSERT_TRUE(b->SetNotificationPositions(marks, 2));
    ASSERT_TRUE(b->Play(false));
    EXPECT_FALSE(b->SetNotificationPositions(marks, 2)) << "refused while playing";
    // Rendering halts 1024 frames before the mark, and the next 2048 frames end 1024 past it. The
    // margins keep the result clear of the mixer's block size.
    Render(device_.get(), kRate / 8 - 1024);
    EXPECT_FALSE(atMiddle.Wait(0));
    Render(device_.get(), 2048);
    EXPECT_TRUE(atMiddle.Wait(0));
    EXPECT_FALSE(atStop.Wait(0));
    Render(device_.get(), kRate / 8);
    EXPECT_TRUE(atStop.Wait(0)) << "end of a single play";

    ASSERT_TRUE(b->Play(false));
    Render(device_.get(), 1024);
    b->Stop();
    EXPECT_TRUE(atStop.Wait(0)) << "Stop";

    // The offset kRate * 2 lies far beyond the buffer's kRate / 2 bytes, so the call has to be
    // refused.
    audio::PositionNotify outside{kRate * 2, &atMiddle};
    EXPECT_FALSE(b->SetNotificationPositions(&outside, 1));
    audio::SoundBuffer* plain = Sine(1024, 0.5, audio::kBufferCtrlVolume);
    EXPECT_FALSE(plain->SetNotificationPositions(marks, 1)) << "created without notification control";
}

TEST_F(AudioLayerTest, ManyBuffersExistWhileOnlyPlayingOnesHoldASource) {
    std::vector<audio::SoundBuffer*> many;
    for (int i = 0; i < 300; ++i) {
        many.push_back(Sine(2048, 0.1));
    }
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(many[size_t(i)]->Play(false));
    }
    EXPECT_EQ(device_->VoicesInUse(), 20);
    Render(device_.get(), 4096);
    // The 20 plays ran out after 2048 frames each, and their sources must be back in the pool
    // without a Stop.
    EXPECT_EQ(device_->VoicesInUse(), 0);
    int started = 0;
    for (audio::SoundBuffer* b : many) {
        // Looping plays keep their sources, so at some point Play finds none free and returns
        // false. The bounds below leave the pool's exact size open: it must serve at least 64
        // plays but not all 300.
        started += b->Play(true) ? 1 : 0;
    }
    EXPECT_GE(started, 64);
    EXPECT_LT(started, 300);
    for (audio::SoundBuffer* b : many) {
        b->Stop();
    }
    EXPECT_EQ(device_->VoicesInUse(), 0);
}

TEST_F(AudioLayerTest, WritesAheadOfTheCursorAreHeardLikeARingBuffer) {
    audio::SoundBuffer* b = Sine(16384, 0.0);
    ASSERT_TRUE(b->Play(true));
    std::vector<float> quiet = Render(device_.get(), 2048);
    EXPECT_LT(Rms(quiet, 0, 0, 2048), 1e-4);
    // Fill the second half while the first plays.
    std::string pcm = SinePcm(8192, 1000, 0.5);
    void* p = nullptr;
    uint32_t n = 0;
    // Offset and length are in bytes: the second half begins at frame 8192. This region does not
    // run past the buffer's end, so one pointer covers it all.
    ASSERT_TRUE(b->Lock(8192 * 2, 8192 * 2, &p, &n));
    ASSERT_EQ(n, 8192u * 2);
    memcpy(p, pcm.data(), n);
    b->Unlock();
    std::vector<float> out = Render(device_.get(), 16384);
    // The render starts at frame 2048 of the buffer, so the tone begins at 8192 - 2048 = 6144 and
    // ends at 14336, where the loop returns to the silent half. 512 frames on either side of the
    // start are left out of the measurements.
    EXPECT_LT(Rms(out, 0, 0, 8192 - 2048 - 512), 1e-4);
    EXPECT_NEAR(Rms(out, 0, 8192 - 2048 + 512, 16384 - 2048), 0.5 / std::sqrt(2.0), 0.02);
}

// The two rows with the 3D flag differ only in their channel count: a positioned buffer has to be
// mono, while stereo is fine without the flag.
TEST_F(AudioLayerTest, RefusesFormatsItCannotPlay) {
    struct Case {
        uint16_t tag, channels, bits;
        uint32_t flags;
        bool ok;
    } cases[] = {
        {1, 1, 16, 0, true},
        {1, 2, 8, 0, true},
        {1, 1, 16, audio::kBufferCtrl3D, true},
        {1, 2, 16, audio::kBufferCtrl3D, false},
        {1, 6, 16, 0, false},
        {1, 1, 24, 0, false},
        {2, 1, 16, 0, false},
    };
    for (const Case& c : cases) {
        audio::WaveFormat f = audio::PcmFormat(c.channels, kRate, c.bits);
        // PcmFormat takes no tag, so the case's own is put in afterwards.
        f.formatTag = c.tag;
        audio::SoundBuffer* b = device_->CreateBuffer(audio::BufferDesc{c.flags, 4096, f});
        EXPECT_EQ(b != nullptr, c.ok) << c.tag << " " << c.channels << " " << c.bits;
        if (b) {
            b->Release();
        }
    }
}

TEST_F(AudioLayerTest, ThreeDimensionalSourcesFollowTheListenerWithoutDistanceFalloff) {
    audio::SoundListener* l = device_->Listener();
    ASSERT_TRUE(l->SetRolloffFactor(0));
    // The listener faces +z with +y up, and +x must be on the right, which is a left-handed
    // system. OpenAL's axes are right-handed and would put +x on the left, so the layer has to
    // convert.
    l->SetOrientation(0, 0, 1, 0, 1, 0);
    audio::SoundBuffer* b = Sine(kRate, 0.5, audio::kBufferCtrl3D | audio::kBufferCtrlVolume);
    audio::SoundBuffer3D* b3 = b->Get3D();
    ASSERT_NE(b3, nullptr);
    double near = 0;
    // The order matters: the first pass, at distance 2, stores the level that the pass at 200 is
    // compared with.
    for (float distance : {2.0f, 200.0f}) {
        b3->SetPosition(distance, 0, 0);
        b->Stop();
        b->SetCurrentPosition(0);
        b->Play(false);
        std::vector<float> out = Render(device_.get(), 8192);
        double left = Rms(out, 0, 1024, 8192), right = Rms(out, 1, 1024, 8192);
        EXPECT_GT(right, 2 * left) << "a source on +x is heard on the right";
        if (distance == 2.0f) {
            near = right;
        } else {
            EXPECT_NEAR(right, near, 0.05 * near) << "rolloff 0: no attenuation with distance";
        }
    }
    b->Stop();
    // The 3D interface is released separately; the buffer itself is left to TearDown.
    b3->Release();
}

}  // namespace

namespace {

// Plays a left-panned tone on the default device and waits for its stop notification,
// which only the watcher thread can fire on a real device.
void PlayToneOnTheDefaultDevice() {
    {
        // exit does not destroy local objects, so the inner block is what makes the device's
        // destructor run before exit(0).
        audio::AudioDevice device;
        // Each stage that can fail has its own exit code, so the parent's failure message shows
        // how far the child came: 2 for the device, 3 for the buffer, 4 for the playback.
        if (!device.Open() || !device.SetPrimaryFormat(audio::PcmFormat(2, kRate, 16))) {
            exit(2);
        }
        audio::SoundBuffer* b = device.CreateBuffer(
            audio::BufferDesc{kNotifyFlags, kRate / 2 * 2, audio::PcmFormat(1, kRate, 16)});
        std::string pcm = SinePcm(kRate / 2, 1000, 0.5);
        void* p = nullptr;
        uint32_t n = 0;
        if (!b || !b->Lock(0, 0, &p, &n)) {
            exit(3);
        }
        memcpy(p, pcm.data(), n);
        b->Unlock();
        audio::SoundEvent stopped;
        audio::PositionNotify atStop{audio::kOffsetStop, &stopped};
        b->SetNotificationPositions(&atStop, 1);
        b->SetPan(audio::kPanLeft);
        // The tone plays for half a second and then ends by itself. Once its stop event has fired,
        // the buffer must no longer count as playing.
        if (!b->Play(false) || !stopped.Wait(5000) || b->IsPlaying()) {
            exit(4);
        }
        b->Release();
    }
    exit(0);
}

// Frames of the 16-bit stereo data chunk of a WAV file written by OpenAL Soft.
std::vector<float> WaveData(const std::string& image) {
    std::vector<float> out;
    // The RIFF header takes 12 bytes, and after it each chunk has a 4-byte name and a 4-byte
    // little-endian size. The result holds left and right samples in turn.
    size_t at = 12;
    while (at + 8 <= image.size()) {
        uint32_t size = uint8_t(image[at + 4]) | uint8_t(image[at + 5]) << 8 | uint8_t(image[at + 6]) << 16 |
                        uint32_t(uint8_t(image[at + 7])) << 24;
        if (image.compare(at, 4, "data") == 0) {
            // The end is held to the image's size, so a data chunk that claims more bytes than the
            // file has is read only as far as it goes.
            size_t end = std::min(image.size(), at + 8 + size_t(size));
            for (size_t i = at + 8; i + 1 < end; i += 2) {
                out.push_back(int16_t(uint8_t(image[i]) | uint8_t(image[i + 1]) << 8) / 32768.0f);
            }
            break;
        }
        // Chunks are padded to an even length: one of 5 bytes moves the position by 8 + 5 + 1 =
        // 14.
        at += 8 + size + (size & 1);
    }
    return out;
}

TEST(AudioLayerWaveOutput, ADefaultDeviceWritingAWaveFileHearsThePlayedBuffer) {
    // The death test's child runs this body again: it must find the parent's folder.
    const char* shared = getenv("QM_WAVE_TEST_DIR");
    std::unique_ptr<TempFolder> temp;
    if (!shared) {
        temp.reset(new TempFolder);
        // The child inherits this variable and takes the parent's path from it, so only the parent
        // creates and owns the folder.
        setenv("QM_WAVE_TEST_DIR", temp->Path().c_str(), 1);
    }
    std::string dir = shared ? shared : temp->Path();
    std::string wav = dir + "/mix.wav", conf = dir + "/alsoft.conf";
    std::string text =
        "[general]\ndrivers = wave\nchannels = stereo\nsample-type = int16\nfrequency = 44100\n"
        "[wave]\nfile = " +
        wav + "\n";
    ASSERT_TRUE(os::WriteFileAtomic(conf, text.data(), text.size()));
    // The device is opened in a fresh process, which reads this configuration at start.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Both variables must be set before the child starts, since it gets a copy of the environment
    // at that moment.
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    // The child exits inside this statement, so only the parent goes on to read the wave file.
    EXPECT_EXIT(PlayToneOnTheDefaultDevice(), testing::ExitedWithCode(0), "");
    // Later tests run in this same process and must not pick up the wave driver or the folder.
    unsetenv("ALSOFT_CONF");
    unsetenv("ALSOFT_DRIVERS");
    unsetenv("QM_WAVE_TEST_DIR");
    std::vector<float> mix = WaveData(ReadFile(wav));
    // The count covers both channels, so kRate samples are kRate / 2 frames, the length of the
    // tone.
    ASSERT_GT(mix.size(), size_t(kRate));
    double loudest = 0, rightThere = 1;
    // Where the tone begins in the file is not fixed, so half-overlapping windows of 2048 frames
    // look for the loudest stretch on the left, and the right channel is measured in that same
    // window. rightThere starts at 1 so that finding no tone fails the check.
    for (size_t from = 0; from + 2048 <= mix.size() / 2; from += 1024) {
        double left = Rms(mix, 0, from, from + 2048);
        if (left > loudest) {
            loudest = left;
            rightThere = Rms(mix, 1, from, from + 2048);
        }
    }
    EXPECT_NEAR(loudest, 0.5 / std::sqrt(2.0), 0.03) << "the tone is heard at its level";
    EXPECT_LT(rightThere, 0.01) << "panned hard left";
}

}  // namespace
