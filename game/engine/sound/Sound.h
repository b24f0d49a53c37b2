// The game's single sound object: the sound device and its listener, sound effects and
// voices from .wav files with loop points from their .SLI sidecars, the music stream, and
// the voice thread (lowers the music while a voice plays) and loop thread (jumps sounds
// with loop points back to their loop start).
//
// 3D positions given to SetListener and PlaySE3D must be in one and the same frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace audio {
class AudioDevice;
class SoundBuffer;
class SoundBuffer3D;
class SoundEvent;
class SoundListener;
}  // namespace audio
namespace os {
class Thread;
}
class COggDecoder;
class Config;

const int kLoopEntries = 8;
const int32_t kSoundVolumeScale = 127;  // sound effects and voices
const int32_t kMusicVolumeScale = 100;
const int32_t kDuckLevels = 6;       // level 6: the music fully lowered
const int32_t kDuckRaiseStart = 12;  // duck counter after a voice ends
const int32_t kDuckLowered = -7;

// Volume in hundredths of a decibel for t on the scale 0..m.
int32_t SoundVolume(int32_t t, int32_t m);
// Pan 0 (left) .. 128 (right) in hundredths of a decibel.
int32_t SoundPan(int32_t pan);
// Music volume at duck level k (0 full, 6 at 70 percent).
int32_t DuckedMusicVolume(int32_t bgmVol, int32_t k);
// The sidecar of a sound: the three characters after its last "." become SLI.
std::string LoopFileName(const char* path);
// Reads "LoopStart" and "LoopLength" lines; start and end keep their values when a line is
// missing. False when the file is not in the packs.
bool ReadLoopFile(const char* path, uint32_t& start, uint32_t& end);

class Sound {
public:
    Sound();
    virtual ~Sound();

    // Opens the default device for the settings; on failure logs and leaves Sound without device.
    void Init(Config* settings);
    // The same on a device already opened (taken over); tests drive the threads by hand.
    void InitOn(audio::AudioDevice* openedDevice, Config* settings, bool startThreads);

    // What PrepareDevice could not do.
    enum DeviceFailure { kDeviceReady, kDeviceNotOpened, kFormatNotSet };
    // Opening the default device and setting its mixing format, the slow part of Init: it
    // touches nothing else of the game, so it may run on another thread beforehand. Null on
    // failure, with the step that failed.
    static audio::AudioDevice* PrepareDevice(DeviceFailure& failure);
    // Init with PrepareDevice's result (taken over), logging its failure as Init would.
    void InitPrepared(audio::AudioDevice* prepared, DeviceFailure failure, Config* settings);

    bool LoadSE(const char* path, audio::SoundBuffer** slot);
    bool LoadSE3D(const char* path, audio::SoundBuffer** slot, audio::SoundBuffer3D** slot3D);
    bool PlaySE(audio::SoundBuffer* buffer, int32_t vol, int32_t pan, bool loop, bool isVoice);
    bool PlaySE3D(audio::SoundBuffer* buffer, audio::SoundBuffer3D* buffer3D, const float position[3],
                  const float velocity[3], bool loop);
    // The listener at b facing a.
    bool SetListener(const float a[3], const float b[3], const float velocity[3]);
    void PlayVoice(audio::SoundBuffer* buffer);
    // False when the stream has no buffer (missing file, unreadable stream, music off).
    bool PlayBGM(const char* path);
    void StopBGM();
    void SetBGMVolume(int32_t volume);
    void DuckBGM(int32_t k);
    void UnduckBGM(int32_t k);

    // One pass of each thread's work.
    void StepDuck();
    void CheckVoiceEnded(bool eventFired);
    void VoicePass();
    void LoopPass(unsigned waitMs);

    audio::AudioDevice* device;
    audio::SoundListener* listener;
    COggDecoder* music;  // guarded by musicLock
    std::atomic<int32_t> running;
    audio::SoundEvent* voiceEvent;
    audio::SoundBuffer* voice;  // guarded by voiceLock; cleared when the buffer is released
    os::Thread* voiceThread;
    std::atomic<int32_t> duckCounter;
    std::atomic<int32_t> calm;
    std::atomic<int32_t> loopCount;
    uint32_t loopStart[kLoopEntries];
    uint32_t loopEnd[kLoopEntries];
    os::Thread* loopThread;
    audio::SoundEvent* loopEvents[kLoopEntries];
    audio::SoundBuffer* loopBuffers[kLoopEntries];  // guarded by loopLock; cleared on release

    // Order: voiceLock before musicLock. Anything that uses music->buffer holds musicLock.
    std::mutex voiceLock;
    std::mutex musicLock;
    std::mutex loopLock;

private:
    // The steps of Init after the mixing format: the listener, the voice event and the threads.
    void Adopt(audio::AudioDevice* ready, bool startThreads);
    audio::SoundBuffer* LoadBuffer(const char* path, uint32_t flags);
    void AddLoopEntry(const char* path, audio::SoundBuffer* buffer, bool canNotify);
    void ForgetBuffer(audio::SoundBuffer* buffer);
    void SetMusicVolume(int32_t volume);
    static uint32_t VoiceThreadMain(void* self);
    static uint32_t LoopThreadMain(void* self);

    Config* config_;
};
