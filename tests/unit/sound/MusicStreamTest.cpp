// The music stream: loop comments, the refill crossing the loop end into the loop start
// sample for sample, the stream's own rate, and refills that end on bad loop points.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <memory>

#include "SoundTestSupport.h"
#include "engine/PackFile.h"
#include "engine/sound/COggDecoder.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/SoundBuffer.h"

using namespace soundtest;

namespace {

// The whole stream decoded straight through, as 16-bit samples.
std::vector<int16_t> DecodeAll(const std::string& ogg, int* channels) {
    // Both pointers start at the first byte of ogg, so reading begins at its start. Nothing is
    // copied, and ogg and this file object must stay alive until ov_clear has run the close
    // callback.
    PackFile file{reinterpret_cast<uint8_t*>(const_cast<char*>(ogg.data())),
                  reinterpret_cast<uint8_t*>(const_cast<char*>(ogg.data())), uint32_t(ogg.size())};
    OggVorbis_File vf;
    ov_callbacks cb = {OggMemRead, OggMemSeek, OggMemClose, OggMemTell};
    std::vector<int16_t> out;
    // On failure channels keeps the caller's value and the result is empty, so a caller that
    // starts channels at 0 can tell.
    if (ov_open_callbacks(&file, &vf, nullptr, 0, cb) < 0) {
        return out;
    }
    *channels = ov_info(&vf, -1)->channels;
    char chunk[8192];
    long r;
    // The arguments ask for little-endian, 2-byte, signed samples. ov_read returns a byte count,
    // usually less than the chunk holds; 0 at the end and a negative error both end the loop.
    while ((r = ov_read(&vf, chunk, sizeof chunk, 0, 2, 1, nullptr)) > 0) {
        size_t at = out.size();
        // Bytes become samples here: 4096 bytes add 2048 values, which is 1024 stereo frames.
        out.resize(at + size_t(r) / 2);
        memcpy(out.data() + at, chunk, size_t(r));
    }
    ov_clear(&vf);
    return out;
}

// The key must stand at the start of the comment, a later match replaces an earlier one, and a
// missing second number leaves the end at 0.
TEST(MusicStream, LoopCommentsAreReadInOrder) {
    struct Case {
        std::vector<const char*> comments;
        int32_t start, end;
    } cases[] = {
        {{"COMMENT=44100,441000"}, 44100, 441000},
        {{"XCOMMENT=1,2"}, 0, 0},
        {{"TITLE=x", "COMMENT=1,2", "COMMENT=3,4"}, 3, 4},
        {{"COMMENT=5"}, 5, 0},
        {{}, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<char*> texts;
        std::vector<int> lengths;
        for (const char* t : c.comments) {
            texts.push_back(const_cast<char*>(t));
            lengths.push_back(int(strlen(t)));
        }
        // The struct only borrows the vectors and literals, so it must not be passed to
        // vorbis_comment_clear.
        vorbis_comment vc{texts.data(), lengths.data(), int(texts.size()), const_cast<char*>("test")};
        int32_t start = 0, end = 0;
        ReadLoopComment(&vc, start, end);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
    }
}

class MusicStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        device_.reset(OpenLoopback());
        ASSERT_NE(device_, nullptr);
    }
    // The checks are fatal only to this helper: the calling test goes on and meets the absent
    // stream in its own checks.
    void Mount(const std::string& name, const std::string& data) {
        ASSERT_FALSE(data.empty()) << "demo content not generated";
        PackWriter w;
        w.Add(name, data);
        ASSERT_TRUE(packs_.Mount(w));
    }
    // Renders frames in slices with one stream-thread pass after each, as the thread would.
    std::vector<float> Play(COggDecoder& decoder, uint32_t frames) {
        // The result is interleaved stereo, two floats per frame, and its length is rounded up to
        // whole slices: 1000 frames asked for give 1024. A slice must stay well below half the
        // stream buffer, or the play cursor could enter a half before StreamPass has refilled it.
        std::vector<float> all;
        for (uint32_t done = 0; done < frames; done += 512) {
            std::vector<float> part = Render(device_.get(), 512);
            all.insert(all.end(), part.begin(), part.end());
            decoder.StreamPass(0);
        }
        return all;
    }

    // The decoders are locals of the tests, so they are gone before the device they play on.
    std::unique_ptr<audio::AudioDevice> device_;
    MountedPacks packs_;
};

TEST_F(MusicStreamTest, MusicCrossesItsLoopEndIntoTheLoopStart) {
    std::string ogg = ReadFile(StageFile("QM_Pack/BGM/StageClear.ogg"));
    Mount("BGM\\StageClear.ogg", ogg);
    int channels = 0;
    std::vector<int16_t> ref = DecodeAll(ogg, &channels);
    ASSERT_EQ(channels, 2);
    COggDecoder decoder(65536, device_.get(), "BGM\\StageClear.ogg", false);
    ASSERT_NE(decoder.buffer, nullptr);
    ASSERT_TRUE(decoder.HasLoop());
    const size_t loopStart = size_t(decoder.loopStart), loopEnd = size_t(decoder.loopEnd);
    // ref holds both channels, so half its size is the frame count. The loop end must lie inside
    // the stream, or expected would index past ref.
    ASSERT_LT(loopEnd, ref.size() / 2);
    ASSERT_TRUE(decoder.Play());
    // The extra second covers the 8192 frames of lead of a 65536-byte buffer and the half second
    // compared after the seam.
    std::vector<float> out = Play(decoder, uint32_t(loopEnd + kRate));

    // The first half of the buffer plays before the first refill is heard.
    const size_t lead = decoder.bufferSize / 4 / 2;
    // A stereo 16-bit frame takes 4 bytes, so 65536 bytes make 16384 frames and a lead of 8192.
    // Stream frame 0 is then found at out[16384].
    auto heard = [&](size_t frame, int c) { return out[2 * (lead + frame) + size_t(c)]; };
    auto expected = [&](size_t frame, int c) { return ref[2 * frame + size_t(c)] / 32768.0f; };
    double worstBefore = 0, worstAfter = 0;
    // Every seventh frame is enough here, on the left channel; the loop after the seam checks the
    // right one. The limit of 1e-3 is about 33 steps of a 16-bit sample.
    for (size_t f = 0; f < loopEnd; f += 7) {
        worstBefore = std::max(worstBefore, double(std::fabs(heard(f, 0) - expected(f, 0))));
    }
    // Past the crossfade of the seek, the loop start's samples follow.
    const size_t lap = 4096;
    for (size_t k = lap; k < kRate / 2; k += 7) {
        worstAfter =
            std::max(worstAfter, double(std::fabs(heard(loopEnd + k, 1) - expected(loopStart + k, 1))));
    }
    EXPECT_LT(worstBefore, 1e-3) << "intro and loop play as decoded up to the loop end";
    EXPECT_LT(worstAfter, 1e-3) << "after the loop end the music continues from the loop start";
    double jump = 0;
    // This looks at each frame, since a click can be a single step. At k = 0 it compares the last
    // frame before the loop end with the first one after it.
    for (size_t k = 0; k < lap; ++k) {
        jump = std::max(jump, double(std::fabs(heard(loopEnd + k, 0) - heard(loopEnd + k - 1, 0))));
    }
    EXPECT_LT(jump, 0.2) << "no click at the seam";
}

TEST_F(MusicStreamTest, StreamPlaysAtItsOwnRateAndSurvivesBadLoopPointsAndSizes) {
    std::string ogg = ReadFile(StageFile("fixtures/sound/Rate22050.ogg"));
    Mount("BGM\\Slow.ogg", ogg);
    // An odd size from the settings is bounded and made a whole number of frames per half.
    COggDecoder decoder(65539, device_.get(), "BGM\\Slow.ogg", false);
    ASSERT_NE(decoder.buffer, nullptr);
    EXPECT_EQ(decoder.format.samplesPerSec, 22050u);
    EXPECT_EQ(decoder.format.channels, 1);
    // 65539 leaves a remainder of 3 when divided by 4, the size of one 2-byte mono frame in each
    // half, so the size cannot have been taken as given.
    EXPECT_EQ(decoder.bufferSize % (2 * decoder.format.blockAlign), 0u);
    // The points stay as the file states them; it is HasLoop that turns the pair down.
    EXPECT_EQ(decoder.loopStart, 30000);
    EXPECT_EQ(decoder.loopEnd, 10000);
    EXPECT_FALSE(decoder.HasLoop()) << "an end before the start is no loop";
    ASSERT_TRUE(decoder.Play());
    // Two seconds of stream: it wraps and plays on.
    std::vector<float> out = Play(decoder, 3 * kRate);
    EXPECT_TRUE(decoder.buffer->IsPlaying());
    // The third second lies past the end of the two-second stream, so sound there proves that it
    // wrapped.
    EXPECT_GT(Rms(out, 0, kRate * 2, kRate * 3), 0.05);
    // The stream holds a 220 Hz tone at 22050 Hz; played at 44100 Hz it would be heard at 440.
    size_t from = decoder.bufferSize / 2 / 2 * 2 + 4410, crossings = 0;
    // A 220 Hz tone changes sign 440 times a second, so 44 times in 4410 frames. At double speed
    // it would be 88, far outside the tolerance.
    for (size_t i = from; i < from + 4410; ++i) {
        crossings += (out[2 * i] < 0) != (out[2 * i + 2] < 0) ? 1 : 0;
    }
    EXPECT_NEAR(double(crossings), 44.0, 3.0) << "zero crossings in 0.1 s";

    // A loop start past the end of the stream: the refill still ends, inside its half.
    decoder.loopStart = 10000000;
    decoder.loopEnd = 20000000;
    // Nothing is compared after these calls. The check is that each one returns, for both halves
    // and then for a loop only one frame long.
    decoder.Refill(0);
    decoder.Refill(1);
    decoder.loopEnd = 1;
    decoder.loopStart = 0;
    decoder.Refill(0);
}

TEST_F(MusicStreamTest, StopAndPlayResumeAndADecoderWithoutStreamHasNoBuffer) {
    std::string ogg = ReadFile(StageFile("QM_Pack/BGM/MainTitle.ogg"));
    Mount("BGM\\MainTitle.ogg", ogg);
    {
        COggDecoder missing(65536, device_.get(), "BGM\\Missing.ogg");
        EXPECT_EQ(missing.buffer, nullptr);
        EXPECT_FALSE(missing.Play());
    }
    {
        PackWriter w;
        // The first four bytes are the right Ogg page mark, so the failure has to come from the
        // data behind it.
        w.Add("BGM\\Broken.ogg", "OggS but not really a stream");
        // This pack joins the one mounted above, since MainTitle.ogg is still found below.
        ASSERT_TRUE(packs_.Mount(w));
        COggDecoder broken(65536, device_.get(), "BGM\\Broken.ogg");
        EXPECT_EQ(broken.buffer, nullptr);
    }
    COggDecoder decoder(65536, device_.get(), "BGM\\MainTitle.ogg");
    ASSERT_NE(decoder.buffer, nullptr);
    ASSERT_TRUE(decoder.Play());
    // This moves the play cursor without a refill. For 16-bit stereo at the device's rate it is
    // half the buffer; a full length would bring the position back to 0 and fail the check below.
    Render(device_.get(), 8192);
    decoder.buffer->Stop();
    uint32_t stopped = 0;
    decoder.buffer->GetCurrentPosition(&stopped);
    EXPECT_GT(stopped, 0u);
    ASSERT_TRUE(decoder.Play());
    uint32_t resumed = 0;
    // Nothing is rendered between Play and this reading, so the positions can be compared exactly.
    decoder.buffer->GetCurrentPosition(&resumed);
    EXPECT_EQ(resumed, stopped) << "Play goes on from where Stop left it";
    // Setting the field alone is not enough: SetVolume carries it to the buffer, in hundredths of
    // a decibel.
    decoder.volume = 70;
    decoder.SetVolume();
    EXPECT_EQ(decoder.buffer->Volume(), -558);
}

}  // namespace
