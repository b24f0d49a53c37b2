// A sound buffer: PCM data in memory with a play cursor, volume, pan, looping play with
// resume semantics (Stop keeps the cursor), and position notifications. Only a playing
// buffer holds a mixer source; its data is fed to the source in short chunks, so writes
// through Lock/Unlock reach the output as a ring buffer's would.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/audio/WaveFormat.h"

namespace audio {

class AudioDevice;
class SoundEvent;
class SoundBuffer3D;
struct Voice;

// Creation flags (the values the sound code has always passed).
const uint32_t kBufferStatic = 0x2;
const uint32_t kBufferCtrl3D = 0x10;
const uint32_t kBufferCtrlPan = 0x40;
const uint32_t kBufferCtrlVolume = 0x80;
const uint32_t kBufferCtrlPositionNotify = 0x100;
const uint32_t kBufferGlobalFocus = 0x8000;
const uint32_t kBufferGetCurrentPosition2 = 0x10000;
const uint32_t kBufferLocDefer = 0x40000;

// A notification at this offset fires when the buffer stops (Stop, or the end of a single play).
const uint32_t kOffsetStop = 0xFFFFFFFF;
const int32_t kVolumeSilent = -10000;  // hundredths of a decibel
const int32_t kVolumeFull = 0;
const int32_t kPanLeft = -10000;
const int32_t kPanRight = 10000;

struct BufferDesc {
    uint32_t flags;
    uint32_t bytes;
    WaveFormat format;
};

struct PositionNotify {
    uint32_t offset;  // byte offset, or kOffsetStop
    SoundEvent* event;
};

class SoundBuffer {
public:
    uint32_t AddRef();
    // Drops one reference; the last one stops the buffer and frees it.
    uint32_t Release();

    // Gives a copy of [offset, offset + bytes) (bytes 0: to the end) to write; Unlock stores it.
    bool Lock(uint32_t offset, uint32_t bytes, void** data, uint32_t* lockedBytes);
    bool Unlock();
    // Plays from the cursor; on a playing buffer only the looping flag changes.
    bool Play(bool looping);
    // Stops and keeps the cursor where it is.
    bool Stop();
    bool SetCurrentPosition(uint32_t offset);
    bool GetCurrentPosition(uint32_t* play);
    bool IsPlaying();
    bool IsLooping();
    // Hundredths of a decibel, kVolumeSilent..kVolumeFull.
    bool SetVolume(int32_t volume);
    int32_t Volume();
    // Attenuation of the opposite channel in hundredths of a decibel, kPanLeft..kPanRight.
    bool SetPan(int32_t pan);
    int32_t Pan();
    // Refused while playing, without kBufferCtrlPositionNotify, or for offsets past the data.
    bool SetNotificationPositions(const PositionNotify* list, int count);
    // A new reference to the 3D controls; null unless created with kBufferCtrl3D.
    SoundBuffer3D* Get3D();

    uint32_t Size() const { return uint32_t(data_.size()); }
    const WaveFormat& Format() const { return format_; }
    uint32_t Flags() const { return flags_; }

private:
    friend class AudioDevice;
    friend class SoundBuffer3D;

    SoundBuffer(AudioDevice* device, const BufferDesc& desc);
    virtual ~SoundBuffer();

    // All below run with the device lock held.
    void Update();
    void Feed();
    bool StartVoice();
    void StopVoice();
    void ApplyGain();
    void Apply3D();
    void Finish(uint32_t cursor);
    void FireRange(uint32_t from, uint32_t to);
    void FireStop();
    void Detach();

    struct Segment {
        uint32_t start;
        uint32_t bytes;
    };

    AudioDevice* device_;
    uint32_t refs_;
    uint32_t flags_;
    WaveFormat format_;
    std::vector<uint8_t> data_;
    std::vector<uint8_t> staging_;
    uint32_t lockOffset_;
    bool locked_;
    int32_t volume_;
    int32_t pan_;
    float position_[3];
    float velocity_[3];
    std::vector<PositionNotify> notify_;
    bool playing_;
    bool looping_;
    uint32_t cursor_;
    uint32_t feedPos_;
    uint32_t accounted_;
    uint32_t chunkBytes_;
    Voice* voice_;
    std::deque<Segment> queue_;
    std::vector<int16_t> scratch_;
};

}  // namespace audio
