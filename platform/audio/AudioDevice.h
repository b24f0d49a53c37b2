// The sound device: one output (or, for tests, a loopback device rendered on demand) with
// its mixing format, the 3D listener, the sound buffers and a pool of mixer sources that
// only playing buffers hold. A watcher thread keeps the playing buffers fed and fires
// their position and stop notifications.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/SoundBuffer.h"
#include "platform/audio/WaveFormat.h"

namespace audio {

class SoundListener;
struct Voice;

class AudioDevice {
public:
    AudioDevice();
    virtual ~AudioDevice();

    // The default output; false when no output can be opened.
    bool Open();
    // A device that mixes only when Render is called (tests read the mixed samples).
    bool OpenLoopback();
    // Creates the mixer at the format's rate; loopback devices render stereo floats.
    bool SetPrimaryFormat(const WaveFormat& format);
    SoundListener* Listener() { return listener_; }
    // Null when the format is refused (PCM 8/16-bit, 1-2 channels; 3D buffers mono).
    SoundBuffer* CreateBuffer(const BufferDesc& desc);
    // Why CreateBuffer refuses desc whatever the device, or null when it can be played.
    static const char* UnplayableReason(const BufferDesc& desc);
    // Loopback only: mixes frames of stereo float samples, feeding and notifying as it goes.
    bool Render(float* stereo, uint32_t frames);
    // Called with every buffer whose last reference goes, before it is freed, on the
    // releasing thread and without the device lock (holders of weak pointers forget it).
    void SetReleaseHook(std::function<void(SoundBuffer*)> hook);
    int VoicesInUse();
    uint32_t Rate() const { return rate_; }

private:
    friend class SoundBuffer;
    friend class SoundBuffer3D;
    friend class SoundListener;

    bool OpenWith(void* device, bool loopback);
    Voice* AcquireVoice();
    void ReleaseVoice(Voice* voice);
    void Activate(SoundBuffer* buffer);
    void Deactivate(SoundBuffer* buffer);
    void Forget(SoundBuffer* buffer);
    void UpdateActive();
    void WatchLoop();
    void NotifyRelease(SoundBuffer* buffer);

    std::mutex lock_;
    void* device_;   // ALCdevice
    void* context_;  // ALCcontext
    bool loopback_;
    bool directChannels_;
    uint32_t rate_;
    SoundListener* listener_;
    std::vector<Voice*> voices_;
    std::vector<Voice*> freeVoices_;
    std::vector<SoundBuffer*> buffers_;
    std::vector<SoundBuffer*> active_;
    std::function<void(SoundBuffer*)> releaseHook_;
    std::mutex hookLock_;
    std::thread watcher_;
    std::atomic<bool> stopWatcher_;
};

// Linear gain of a volume in hundredths of a decibel (kVolumeSilent and below: 0).
float GainOfVolume(int32_t volume);

}  // namespace audio
