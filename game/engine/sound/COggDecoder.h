// One piece of music: an Ogg Vorbis file held in memory, decoded into a looping stream
// buffer that a thread of its own refills half by half. A "COMMENT=start,end" comment gives
// loop points in samples: the intro plays once and the rest repeats.
#pragma once

#include <vorbis/vorbisfile.h>

#include <atomic>
#include <cstdint>

#include "platform/audio/WaveFormat.h"

namespace audio {
class AudioDevice;
class SoundBuffer;
class SoundEvent;
}  // namespace audio
namespace os {
class Thread;
}
struct PackFile;

const uint32_t kStreamBufferMin = 8192;
const uint32_t kStreamBufferMax = 1u << 22;

class COggDecoder {
public:
    // Sets up the stream buffer and starts the stream thread; playback does not start.
    // startThread false leaves the refills to the caller (tests).
    COggDecoder(uint32_t size, audio::AudioDevice* device, const char* path, bool startThread = true);
    virtual ~COggDecoder();

    // Applies the volume and plays looping from the current position; false without a buffer.
    bool Play();
    void SetVolume();
    // One pass of the stream thread; Refill writes half h (0 or 1) of the buffer.
    void StreamPass(unsigned waitMs);
    void Refill(int h);
    // Loop points usable for the refill: 0 <= start < end.
    bool HasLoop() const { return loopStart >= 0 && loopEnd > loopStart; }

    OggVorbis_File vorbisFile;
    audio::WaveFormat format;
    uint32_t bufferSize;
    int32_t loopStart;
    int32_t loopEnd;
    audio::SoundBuffer* buffer;
    os::Thread* thread;
    PackFile* file;
    std::atomic<int32_t> volume;
    std::atomic<int32_t> running;
    audio::SoundEvent* event;
    int32_t half;

private:
    void SeekTo(int32_t sample);

    bool opened_;
};

// The loop comment: every comment containing "COMMENT" is read as "COMMENT=%d,%d".
void ReadLoopComment(const vorbis_comment* comments, int32_t& start, int32_t& end);
// Stream buffer size from the settings: bounded, and a whole number of frames per half.
uint32_t StreamBufferSize(uint32_t requested, uint16_t blockAlign);

size_t OggMemRead(void* destination, size_t size, size_t count, void* source);
int OggMemSeek(void* source, ogg_int64_t offset, int origin);
long OggMemTell(void* source);
int OggMemClose(void* source);
