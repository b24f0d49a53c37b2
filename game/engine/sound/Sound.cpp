// Sound effects, voices, ducking of the music and loop points.
#include "engine/sound/Sound.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/Config.h"
#include "engine/Log.h"
#include "engine/PackFile.h"
#include "engine/PackLineReader.h"
#include "engine/sound/COggDecoder.h"
#include "engine/sound/WaveFile.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/audio/SoundBuffer3D.h"
#include "platform/audio/SoundEvent.h"
#include "platform/audio/SoundListener.h"
#include "platform/os/AsciiText.h"
#include "platform/os/Thread.h"

namespace {
// Plays sound effects, voices and music on one audio device. Init and InitOn lead to Adopt, which
// can start two threads: one repeats VoicePass and lowers the music while a voice plays, the other
// repeats LoopPass and sends effects back to their loop start. voiceLock guards the voice and the
// ducking, loopLock the loop table and musicLock the music stream; where voiceLock and musicLock
// are held together, voiceLock is taken first. The settings object is only pointed to, so it has
// to outlive this one.
const uint32_t kSoundFlags = audio::kBufferLocDefer | audio::kBufferGetCurrentPosition2 |
                             audio::kBufferGlobalFocus | audio::kBufferCtrlPositionNotify |
                             audio::kBufferCtrlVolume | audio::kBufferCtrlPan;
const uint32_t kSound3DFlags = audio::kBufferLocDefer | audio::kBufferGetCurrentPosition2 |
                               audio::kBufferGlobalFocus | audio::kBufferCtrlVolume | audio::kBufferCtrl3D |
                               audio::kBufferStatic;
const uint32_t kPrimaryRate = 44100;
const uint16_t kPrimaryChannels = 2;
const uint16_t kPrimaryBits = 16;
const int kLoopLineBytes = 256;
const unsigned kThreadPassMs = 100;
const int32_t kDuckedPercent = 70;

struct Vec3 {
    float x, y, z;
};

Vec3 Sub(const float a[3], const float b[3]) {
    return Vec3{a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
float Length(const Vec3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
Vec3 Scale(const Vec3& v, float s) {
    return Vec3{v.x * s, v.y * s, v.z * s};
}
float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The world's up turned to be at right angles to front, so the listener never rolls over.
// Looking straight up or down, the top is what a camera pitched from +z would have: -z
// looking up, +z looking down (right stays +x either way).
Vec3 TopFor(const Vec3& front) {
    Vec3 axes[2] = {{0, 1, 0}, {0, 0, front.y > 0 ? -1.0f : 1.0f}};
    // The world's up fails when front is nearly parallel to it, because hardly any length remains
    // once the part along front is removed. The second axis is then nearly at right angles to
    // front.
    for (const Vec3& axis : axes) {
        float d = Dot(axis, front);
        Vec3 top{axis.x - d * front.x, axis.y - d * front.y, axis.z - d * front.z};
        float len = Length(top);
        if (len > 1e-3f) {
            return Scale(top, 1.0f / len);
        }
    }
    return Vec3{0, 1, 0};
}
}  // namespace

int32_t SoundVolume(int32_t t, int32_t m) {
    int32_t d = m - t;
    // The attenuation grows with the square of the distance from full scale m: at t = m it is 0,
    // and 50 below gives -2500000 / 1612 = -1550. The result is held between kVolumeSilent and 0.
    int64_t v = -int64_t(d) * d * 1000 / 1612;
    return int32_t(std::max<int64_t>(audio::kVolumeSilent, std::min<int64_t>(0, v)));
}

int32_t SoundPan(int32_t pan) {
    // Maps 0..128 to -10000..10000: 0 gives -10000, 64 the middle 0 and 128 gives 10000.
    return pan * 20000 / 128 - 10000;
}

int32_t DuckedMusicVolume(int32_t bgmVol, int32_t k) {
    k = std::max(0, std::min(kDuckLevels, k));
    // Blends linearly between full and ducked volume: with bgmVol 100, k = 0 gives 100 and k =
    // kDuckLevels gives 70. Since k is clamped above, the duck counter may run past either end.
    return (bgmVol * kDuckedPercent / 100 * k + bgmVol * (kDuckLevels - k)) / kDuckLevels;
}

std::string LoopFileName(const char* path) {
    std::string name = path ? path : "";
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return std::string();
    }
    // The dot is kept, so "se/wind.wav" becomes "se/wind.SLI". The empty result for a name without
    // a dot tells AddLoopEntry that there is no loop file.
    return name.substr(0, dot + 1) + "SLI";
}

bool ReadLoopFile(const char* path, uint32_t& start, uint32_t& end) {
    PackFile* file = OpenPackFile(path);
    if (!file) {
        return false;
    }
    PackLineReader reader(file, kLoopLineBytes);
    std::string line;
    while (reader.NextRaw(line)) {
        // The line ends at a NUL byte, as a C string would.
        std::vector<std::string> t = os::SplitTokens(line.c_str(), "=, \t\n");
        if (t.size() < 2) {
            continue;
        }
        if (t[0] == "LoopStart") {
            start = uint32_t(strtoul(t[1].c_str(), nullptr, 10));
        } else if (t[0] == "LoopLength") {
            // The file gives a length but end is a position, so LoopStart has to come first:
            // LoopStart=1000 and LoopLength=4000 give end 5000.
            end = uint32_t(strtoul(t[1].c_str(), nullptr, 10)) + start;
        }
    }
    ClosePackFile(file);
    return true;
}

Sound::Sound()
    : device(nullptr),
      listener(nullptr),
      music(nullptr),
      running(0),
      voiceEvent(nullptr),
      voice(nullptr),
      voiceThread(nullptr),
      duckCounter(0),
      calm(0),
      loopCount(0),
      loopStart{},
      loopEnd{},
      loopThread(nullptr),
      loopEvents{},
      loopBuffers{},
      config_(nullptr) {}

Sound::~Sound() {
    // Both threads test this between passes. Their waits are limited to 100 ms, so the joins below
    // do not wait for a sound to finish.
    running = 0;
    if (voiceThread) {
        voiceThread->Join();
        delete voiceThread;
        voiceThread = nullptr;
    }
    if (loopThread) {
        loopThread->Join();
        delete loopThread;
        loopThread = nullptr;
    }
    COggDecoder* stream = nullptr;
    {
        std::lock_guard<std::mutex> hold(musicLock);
        std::swap(stream, music);
    }
    delete stream;
    if (device) {
        // From here on a released buffer no longer calls into this object while it is being taken
        // apart.
        device->SetReleaseHook(nullptr);
    }
    {
        std::lock_guard<std::mutex> hold(voiceLock);
        voice = nullptr;
    }
    {
        std::lock_guard<std::mutex> hold(loopLock);
        for (int i = 0; i < kLoopEntries; ++i) {
            loopBuffers[i] = nullptr;
        }
    }
    // Buffers still held by their owners are cut off from the device here and only freed.
    delete device;
    device = nullptr;
    listener = nullptr;
    // The events go after the device, because position marks set on its buffers point to them.
    for (audio::SoundEvent*& e : loopEvents) {
        delete e;
        e = nullptr;
    }
    delete voiceEvent;
    voiceEvent = nullptr;
}

void Sound::Init(Config* settings) {
    DeviceFailure failure = kDeviceReady;
    audio::AudioDevice* prepared = PrepareDevice(failure);
    InitPrepared(prepared, failure, settings);
}

// Uses no member, so it does not depend on the settings or on any earlier call. The cause of a
// failure is only handed out; InitPrepared logs it.
audio::AudioDevice* Sound::PrepareDevice(DeviceFailure& failure) {
    audio::AudioDevice* opened = new audio::AudioDevice;
    failure = kDeviceReady;
    if (!opened->Open()) {
        failure = kDeviceNotOpened;
    } else if (!opened->SetPrimaryFormat(audio::PcmFormat(kPrimaryChannels, kPrimaryRate, kPrimaryBits))) {
        failure = kFormatNotSet;
    }
    if (failure != kDeviceReady) {
        delete opened;
        return nullptr;
    }
    return opened;
}

// Takes ownership of prepared, which is freed on failure, here or in Adopt, and otherwise becomes
// device. Missing settings count as a failure too, so a non-null device implies a non-null
// config_; LoadSE relies on that.
void Sound::InitPrepared(audio::AudioDevice* prepared, DeviceFailure failure, Config* settings) {
    config_ = settings;
    if (!prepared || !settings) {
        delete prepared;
        LogPrintf(failure == kFormatNotSet ? "プライマリバッファの初期化に失敗しました．\n"
                                           : "DirectSoundの初期化に失敗しました．\n");
        return;
    }
    Adopt(prepared, true);
}

void Sound::InitOn(audio::AudioDevice* openedDevice, Config* settings, bool startThreads) {
    config_ = settings;
    if (!openedDevice || !settings) {
        delete openedDevice;
        LogPrintf("DirectSoundの初期化に失敗しました．\n");
        return;
    }
    if (!openedDevice->SetPrimaryFormat(audio::PcmFormat(kPrimaryChannels, kPrimaryRate, kPrimaryBits))) {
        delete openedDevice;
        LogPrintf("プライマリバッファの初期化に失敗しました．\n");
        return;
    }
    Adopt(openedDevice, startThreads);
}

void Sound::Adopt(audio::AudioDevice* ready, bool startThreads) {
    audio::SoundListener* l = ready->Listener();
    if (!l) {
        delete ready;
        LogPrintf("3Dサウンドの初期化に失敗しました．\n");
        return;
    }
    // Stored only once a listener has been obtained, so methods that test device or listener find
    // both or neither.
    device = ready;
    listener = l;
    listener->SetPosition(0, 0, 0);
    listener->SetVelocity(0, 0, 0);
    listener->SetOrientation(0, 0, 1, 0, 1, 0);
    listener->SetRolloffFactor(0);
    device->SetReleaseHook([this](audio::SoundBuffer* b) { ForgetBuffer(b); });
    voiceEvent = new audio::SoundEvent;
    // Set before the threads start, as is voiceEvent: their loops end as soon as they read 0 here.
    running = 1;
    if (startThreads) {
        voiceThread = new os::Thread;
        voiceThread->Start(&Sound::VoiceThreadMain, this);
        loopThread = new os::Thread;
        loopThread->Start(&Sound::LoopThreadMain, this);
    }
}

audio::SoundBuffer* Sound::LoadBuffer(const char* path, uint32_t flags) {
    PackFile* file = OpenPackFile(path);
    if (!file) {
        return nullptr;
    }
    audio::SoundBuffer* buffer = nullptr;
    WaveFile wave;
    if (!wave.Open(file->data, file->size)) {
        LogPrintf("%s: cannot be played (%s)\n", path, wave.Error());
    } else if (const char* reason = audio::AudioDevice::UnplayableReason(
                   audio::BufferDesc{flags, wave.DataSize(), *wave.format})) {
        LogPrintf("%s: cannot be played (%s)\n", path, reason);
    } else {
        audio::BufferDesc desc{flags, wave.DataSize(), *wave.format};
        buffer = device->CreateBuffer(desc);
        if (buffer) {
            // The samples go through a copy, so the buffer stays locked only for the memcpy. When
            // the file holds less than the buffer, just the bytes actually read are written.
            std::vector<uint8_t> copy(buffer->Size());
            uint32_t got = 0;
            void* target = nullptr;
            uint32_t locked = 0;
            if (wave.Read(copy.data(), uint32_t(copy.size()), &got) && buffer->Lock(0, 0, &target, &locked)) {
                memcpy(target, copy.data(), std::min(got, locked));
                buffer->Unlock();
            } else {
                buffer->Release();
                buffer = nullptr;
            }
        }
    }
    // Closed before the pack file, whose data it was opened on.
    wave.Close();
    ClosePackFile(file);
    return buffer;
}

// Past the first check the old sound is released before the new one is loaded, so a failed load
// leaves slot null. The release also reaches ForgetBuffer, which drops the old buffer from the
// loop table. A sound without a usable loop file still loads and simply gets no loop points.
bool Sound::LoadSE(const char* path, audio::SoundBuffer** slot) {
    if (!device || !config_->SE || !slot) {
        return false;
    }
    if (*slot) {
        (*slot)->Stop();
        (*slot)->SetCurrentPosition(0);
        (*slot)->Release();
        *slot = nullptr;
    }
    audio::SoundBuffer* buffer = LoadBuffer(path, kSoundFlags);
    if (!buffer) {
        return false;
    }
    AddLoopEntry(path, buffer, true);
    *slot = buffer;
    return true;
}

bool Sound::LoadSE3D(const char* path, audio::SoundBuffer** slot, audio::SoundBuffer3D** slot3D) {
    if (!device || !config_->SE || !slot || !slot3D) {
        return false;
    }
    if (*slot3D) {
        (*slot3D)->Release();
        *slot3D = nullptr;
    }
    if (*slot) {
        (*slot)->Stop();
        (*slot)->SetCurrentPosition(0);
        (*slot)->Release();
        *slot = nullptr;
    }
    audio::SoundBuffer* buffer = LoadBuffer(path, kSound3DFlags);
    if (!buffer) {
        return false;
    }
    audio::SoundBuffer3D* controls = buffer->Get3D();
    if (!controls) {
        // Nothing else refers to the buffer yet, so it has to be released here.
        buffer->Release();
        return false;
    }
    // 3D buffers cannot notify: the entry is taken but never triggers.
    AddLoopEntry(path, buffer, false);
    *slot = buffer;
    *slot3D = controls;
    return true;
}

void Sound::AddLoopEntry(const char* path, audio::SoundBuffer* buffer, bool canNotify) {
    std::lock_guard<std::mutex> hold(loopLock);
    int n = loopCount;
    if (n >= kLoopEntries) {
        return;
    }
    // An entry not yet taken still holds zeros, since refused points are not written back. A file
    // without LoopLength thus leaves end at 0 and is refused below.
    uint32_t start = loopStart[n];
    uint32_t end = loopEnd[n];
    std::string loopFile = LoopFileName(path);
    if (loopFile.empty() || !ReadLoopFile(loopFile.c_str(), start, end)) {
        return;
    }
    // Points outside the data could never be reached: such a sidecar is refused.
    if (start >= end || end >= buffer->Size()) {
        return;
    }
    loopStart[n] = start;
    loopEnd[n] = end;
    // Made even for a buffer that cannot notify, since LoopPass waits on the first loopCount
    // events without testing them for null.
    if (!loopEvents[n]) {
        loopEvents[n] = new audio::SoundEvent;
    }
    if (canNotify) {
        buffer->Stop();
        audio::PositionNotify at{end, loopEvents[n]};
        buffer->SetNotificationPositions(&at, 1);
    }
    loopBuffers[n] = buffer;
    // Raised last, because LoopPass reads the count before it takes loopLock and expects each
    // entry below it to be filled.
    loopCount = n + 1;
}

void Sound::ForgetBuffer(audio::SoundBuffer* buffer) {
    {
        // This block ends before voiceLock is taken, so the method does not hold both locks at
        // once.
        std::lock_guard<std::mutex> hold(loopLock);
        for (int i = 0; i < kLoopEntries; ++i) {
            if (loopBuffers[i] == buffer) {
                loopBuffers[i] = nullptr;
            }
        }
    }
    std::lock_guard<std::mutex> hold(voiceLock);
    if (voice == buffer) {
        // A voice released while it plays has ended: the music comes back.
        voice = nullptr;
        // A negative duckCounter means that the music is being lowered or is already down; the
        // positive start value makes StepDuck raise it again.
        if (!calm && duckCounter < 0) {
            duckCounter = kDuckRaiseStart;
        }
    }
}

bool Sound::PlaySE(audio::SoundBuffer* buffer, int32_t vol, int32_t pan, bool loop, bool isVoice) {
    if (!buffer || !config_ || !config_->SE) {
        return false;
    }
    buffer->Stop();
    buffer->SetCurrentPosition(0);
    // vol is a percentage of the volume setting: SEVol 80 and vol 50 give 40.
    int32_t t = (isVoice ? config_->VoiceVol : config_->SEVol) * vol / 100;
    buffer->SetVolume(SoundVolume(t, kSoundVolumeScale));
    buffer->SetPan(SoundPan(pan));
    return buffer->Play(loop);
}

bool Sound::PlaySE3D(audio::SoundBuffer* buffer, audio::SoundBuffer3D* buffer3D, const float position[3],
                     const float velocity[3], bool loop) {
    if (!buffer || !buffer3D || !listener || !config_->SE) {
        return false;
    }
    buffer->Stop();
    buffer->SetCurrentPosition(0);
    buffer->SetVolume(SoundVolume(config_->SEVol * kSoundVolumeScale / 100, kSoundVolumeScale));
    buffer3D->SetPosition(position[0], position[1], position[2]);
    buffer3D->SetVelocity(velocity[0], velocity[1], velocity[2]);
    // Position and velocity are committed before Play, and a failed commit leaves the sound
    // stopped.
    if (!listener->CommitDeferredSettings()) {
        return false;
    }
    return buffer->Play(loop);
}

bool Sound::SetListener(const float a[3], const float b[3], const float velocity[3]) {
    if (!listener) {
        return false;
    }
    // The listener stands at b and looks towards a.
    Vec3 front = Sub(a, b);
    float len = Length(front);
    // The negated test refuses a NaN length along with zero, which would give no direction to look
    // in.
    if (!(len > 0.0f) || !std::isfinite(len)) {
        return false;
    }
    front = Scale(front, 1.0f / len);
    Vec3 top = TopFor(front);
    return listener->SetPosition(b[0], b[1], b[2]) &&
           listener->SetOrientation(front.x, front.y, front.z, top.x, top.y, top.z) &&
           listener->SetVelocity(velocity[0], velocity[1], velocity[2]);
}

void Sound::PlayVoice(audio::SoundBuffer* buffer) {
    // Held to the end, so CheckVoiceEnded cannot run between the start of the buffer and the
    // storing of voice.
    std::lock_guard<std::mutex> hold(voiceLock);
    if (!buffer || !config_ || !config_->SE || calm) {
        voice = nullptr;
        return;
    }
    // Notifications are set on a stopped buffer only: stop first, then set, then play.
    buffer->Stop();
    audio::PositionNotify atStop{audio::kOffsetStop, voiceEvent};
    buffer->SetNotificationPositions(&atStop, 1);
    buffer->Play(false);
    {
        std::lock_guard<std::mutex> holdMusic(musicLock);
        if (music) {
            int32_t c = duckCounter;
            if (c >= 1 && c <= kDuckLevels) {
                // On the way up the counter equals the current duck level, on the way down it is
                // minus that level. Flipping the sign therefore lowers the music from where
                // raising had got to: 5 becomes -5, and the next StepDuck applies level 6.
                duckCounter = -c;
            } else if (c > kDuckLevels) {
                duckCounter = -kDuckLevels;
            } else {
                duckCounter = -1;
            }
        }
    }
    voice = buffer;
}

void Sound::SetMusicVolume(int32_t volume) {
    // A std::mutex cannot be locked twice by one thread, so callers must not hold musicLock.
    // StepDuck gets here holding voiceLock, which keeps the lock order.
    std::lock_guard<std::mutex> hold(musicLock);
    if (music && music->buffer) {
        music->volume = volume;
        music->SetVolume();
    }
}

void Sound::DuckBGM(int32_t k) {
    SetMusicVolume(DuckedMusicVolume(config_->BGMVol, k));
}

void Sound::UnduckBGM(int32_t k) {
    SetMusicVolume(DuckedMusicVolume(config_->BGMVol, k));
    // The caller has to hold voiceLock for this write, as StepDuck does.
    voice = nullptr;
}

void Sound::StepDuck() {
    std::lock_guard<std::mutex> hold(voiceLock);
    int32_t c = duckCounter;
    // A positive counter falls by one a pass until 1 becomes 0 and full volume is applied; values
    // above kDuckLevels keep the music down for a while, since the level is clamped. A negative
    // counter runs to -kDuckLevels - 1 and rests there until something raises the music.
    if (c > 0) {
        duckCounter = c - 1;
        UnduckBGM(c - 1);
    } else if (c >= -kDuckLevels && c < 0) {
        duckCounter = c - 1;
        DuckBGM(1 - c);
    }
}

void Sound::CheckVoiceEnded(bool eventFired) {
    std::lock_guard<std::mutex> hold(voiceLock);
    // Besides the stop event, a voice found silent ends too, so the music always comes back.
    if (!eventFired && !voice) {
        return;
    }
    // The event may stem from an earlier stop, such as the one PlayVoice makes before it starts
    // the buffer, so a voice that is still playing is left alone.
    if (voice && voice->IsPlaying()) {
        return;
    }
    voice = nullptr;
    if (!calm) {
        duckCounter = kDuckRaiseStart;
    }
}

void Sound::VoicePass() {
    StepDuck();
    // This wait also paces the ducking: one step is made per pass, so steps are about 100 ms apart
    // unless the event fires sooner.
    bool fired = voiceEvent && voiceEvent->Wait(kThreadPassMs);
    if (!voiceEvent) {
        os::SleepMs(kThreadPassMs);
    }
    CheckVoiceEnded(fired);
    os::YieldThread();
}

void Sound::LoopPass(unsigned waitMs) {
    int n = loopCount;
    if (!voiceEvent || n == 0) {
        os::SleepMs(kThreadPassMs);
        return;
    }
    audio::SoundEvent* events[kLoopEntries];
    {
        std::lock_guard<std::mutex> hold(loopLock);
        // Copied so that the wait below runs without loopLock and does not hold up loading or
        // releasing sounds. The pointers stay valid, because the destructor joins this thread
        // before it deletes the events.
        std::copy(loopEvents, loopEvents + n, events);
    }
    int r = audio::SoundEvent::WaitAny(events, n, waitMs);
    if (r >= 0) {
        std::lock_guard<std::mutex> hold(loopLock);
        audio::SoundBuffer* buffer = loopBuffers[r];
        uint32_t cursor = 0;
        // The buffer may have been released or stopped since the signal, so its state is checked
        // again under the lock. With a loop from 1000 to 5000, a cursor at 5200 goes back to 1000.
        if (buffer && buffer->IsPlaying() && buffer->GetCurrentPosition(&cursor) && cursor >= loopEnd[r]) {
            buffer->SetCurrentPosition(loopStart[r]);
        }
    }
    os::YieldThread();
}

uint32_t Sound::VoiceThreadMain(void* self) {
    Sound* sound = static_cast<Sound*>(self);
    while (sound->running) {
        sound->VoicePass();
    }
    return 0;
}

uint32_t Sound::LoopThreadMain(void* self) {
    Sound* sound = static_cast<Sound*>(self);
    while (sound->running) {
        sound->LoopPass(kThreadPassMs);
    }
    return 0;
}

bool Sound::PlayBGM(const char* path) {
    COggDecoder* old = nullptr;
    {
        std::lock_guard<std::mutex> hold(musicLock);
        std::swap(old, music);
    }
    // Deleted outside the lock: releasing its buffer reaches ForgetBuffer, which takes voiceLock.
    delete old;
    if (!config_ || !config_->BGM) {
        return false;
    }
    COggDecoder* stream = new COggDecoder(uint32_t(config_->BufferSize), device, path);
    stream->volume = config_->BGMVol;
    if (stream->buffer) {
        stream->SetVolume();
    }
    std::lock_guard<std::mutex> holdVoice(voiceLock);
    calm = 0;
    // A new piece begins without ducking, even if the music before it was lowered.
    duckCounter = 0;
    std::lock_guard<std::mutex> holdMusic(musicLock);
    // Stored even when it has no buffer, which is why the other methods test music->buffer as
    // well. Playback is not started here; SetBGMVolume does that through Play.
    music = stream;
    return stream->buffer != nullptr;
}

void Sound::StopBGM() {
    std::lock_guard<std::mutex> hold(musicLock);
    if (music && music->buffer) {
        // Only the buffer stops. The stream stays in music with its thread, so a later
        // SetBGMVolume can start it again.
        music->buffer->Stop();
    }
}

void Sound::SetBGMVolume(int32_t volume) {
    if (!config_) {
        return;
    }
    // Kept in the settings as well, because each ducking step computes its volume from BGMVol.
    config_->BGMVol = volume;
    std::lock_guard<std::mutex> hold(musicLock);
    if (music && music->buffer) {
        music->volume = volume;
        music->Play();
    }
}
