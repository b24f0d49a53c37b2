// The sound device over OpenAL Soft: context, source pool, watcher thread, loopback rendering.
#include "platform/audio/AudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/audio/AudioVoice.h"
#include "platform/audio/SoundListener.h"

namespace audio {

namespace {
// Mixes sound buffers through one OpenAL device, which is opened first and then gets its context
// and listener from SetPrimaryFormat; CreateBuffer returns null until that is done. Playing
// buffers borrow sources from a pool that grows on demand. UpdateActive feeds them, called by a
// watcher thread on an output device and by Render on a loopback one, in both cases under lock_.
// The release hook has a lock of its own.
const int kMaxVoices = 128;
// At 44100 Hz a slice lasts about 5.8 ms, close to the watcher's period.
const uint32_t kRenderSlice = 256;  // frames mixed between two feeding passes
const int kWatchPeriodMs = 5;

LPALCLOOPBACKOPENDEVICESOFT LoopbackOpen() {
    // Looked up without a device, because this function is what opens one.
    return reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
}
LPALCRENDERSAMPLESSOFT RenderSamples(ALCdevice* device) {
    return reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(device, "alcRenderSamplesSOFT"));
}
}  // namespace

float GainOfVolume(int32_t volume) {
    if (volume <= kVolumeSilent) {
        return 0.0f;
    }
    // 2000 hundredths of a decibel are 20 dB, a factor of ten in amplitude, so -2000 between the
    // two limits gives 0.1. Volumes above kVolumeFull count as kVolumeFull.
    return float(std::pow(10.0, std::min(volume, kVolumeFull) / 2000.0));
}

AudioDevice::AudioDevice()
    : device_(nullptr),
      context_(nullptr),
      loopback_(false),
      directChannels_(false),
      rate_(0),
      listener_(nullptr),
      stopWatcher_(false) {}

AudioDevice::~AudioDevice() {
    // The thread is stopped and joined before lock_ is taken: WatchLoop needs that lock to finish
    // its pass, so joining while holding it could deadlock.
    stopWatcher_ = true;
    if (watcher_.joinable()) {
        watcher_.join();
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (SoundBuffer* buffer : buffers_) {
            buffer->Detach();
        }
        buffers_.clear();
        active_.clear();
        for (Voice* voice : voices_) {
            // The source goes first, since OpenAL refuses to delete a buffer that is still
            // attached to a source.
            alDeleteSources(1, &voice->source);
            alDeleteBuffers(kQueueDepth, voice->buffers);
            delete voice;
        }
        voices_.clear();
        freeVoices_.clear();
    }
    delete listener_;
    if (context_) {
        // The context is released as current before it is destroyed, and destroyed before its
        // device is closed.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(static_cast<ALCcontext*>(context_));
    }
    if (device_) {
        alcCloseDevice(static_cast<ALCdevice*>(device_));
    }
}

bool AudioDevice::OpenWith(void* device, bool loopback) {
    if (!device) {
        return false;
    }
    device_ = device;
    loopback_ = loopback;
    return true;
}

bool AudioDevice::Open() {
    return !device_ && OpenWith(alcOpenDevice(nullptr), false);
}

bool AudioDevice::OpenLoopback() {
    LPALCLOOPBACKOPENDEVICESOFT open = LoopbackOpen();
    return !device_ && open && OpenWith(open(nullptr), true);
}

bool AudioDevice::SetPrimaryFormat(const WaveFormat& format) {
    // The mixing format can be set once only; with a context in place a second call is refused.
    if (!device_ || context_ || format.formatTag != kFormatPcm || format.samplesPerSec == 0) {
        return false;
    }
    ALCdevice* device = static_cast<ALCdevice*>(device_);
    std::vector<ALCint> attributes = {ALC_FREQUENCY, ALCint(format.samplesPerSec), ALC_HRTF_SOFT, ALC_FALSE};
    if (loopback_) {
        // Float output: no dithering or limiting, so tests see the mix as it is.
        attributes.insert(attributes.end(), {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                             ALC_FLOAT_SOFT, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE});
    }
    // The list holds key and value pairs, and OpenAL stops reading at this zero.
    attributes.push_back(0);
    ALCcontext* context = alcCreateContext(device, attributes.data());
    if (!context) {
        return false;
    }
    if (!alcMakeContextCurrent(context)) {
        alcDestroyContext(context);
        return false;
    }
    // Stored only once the context is current, so a failure above leaves context_ null and the
    // call can be repeated.
    context_ = context;
    rate_ = format.samplesPerSec;
    directChannels_ = alIsExtensionPresent("AL_SOFT_direct_channels") == AL_TRUE;
    listener_ = new SoundListener(this);
    listener_->SetRolloffFactor(1.0f);
    // A loopback device gets no thread, because Render does the feeding between slices.
    if (!loopback_) {
        watcher_ = std::thread([this] { WatchLoop(); });
    }
    return true;
}

const char* AudioDevice::UnplayableReason(const BufferDesc& desc) {
    const WaveFormat& f = desc.format;
    if (f.formatTag != kFormatPcm) {
        return "not PCM";
    }
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16) {
        return "samples other than 8 or 16 bits";
    }
    if (f.channels == 0 || f.channels > 2) {
        return "channels other than 1 or 2";
    }
    // OpenAL positions only mono sources; a stereo one would play without any placement.
    if (f.channels == 2 && (desc.flags & kBufferCtrl3D)) {
        return "a positioned sound in stereo";
    }
    if (f.samplesPerSec == 0) {
        return "a sample rate of 0";
    }
    // For 16-bit stereo this is 2 * 16 / 8 = 4 bytes a frame.
    if (f.blockAlign != f.channels * f.bitsPerSample / 8) {
        return "a block size that does not match the samples";
    }
    if (desc.bytes < f.blockAlign) {
        return "no sound data";
    }
    return nullptr;
}

SoundBuffer* AudioDevice::CreateBuffer(const BufferDesc& desc) {
    if (!context_ || UnplayableReason(desc)) {
        return nullptr;
    }
    SoundBuffer* buffer = new SoundBuffer(this, desc);
    std::lock_guard<std::mutex> hold(lock_);
    buffers_.push_back(buffer);
    return buffer;
}

bool AudioDevice::Render(float* stereo, uint32_t frames) {
    if (!loopback_ || !context_) {
        return false;
    }
    LPALCRENDERSAMPLESSOFT render = RenderSamples(static_cast<ALCdevice*>(device_));
    for (uint32_t done = 0; done < frames;) {
        uint32_t slice = std::min(kRenderSlice, frames - done);
        // The lock is taken anew for each slice, so other threads can get in between. 600 frames
        // are mixed as 256, 256 and 88, with buffers fed after each.
        std::lock_guard<std::mutex> hold(lock_);
        render(static_cast<ALCdevice*>(device_), stereo + 2 * done, ALCsizei(slice));
        UpdateActive();
        done += slice;
    }
    return true;
}

void AudioDevice::SetReleaseHook(std::function<void(SoundBuffer*)> hook) {
    std::lock_guard<std::mutex> hold(hookLock_);
    releaseHook_ = std::move(hook);
}

void AudioDevice::NotifyRelease(SoundBuffer* buffer) {
    // The hook runs with hookLock_ held, so it must not call SetReleaseHook itself. In return,
    // once SetReleaseHook is back, the previous hook is no longer running.
    std::lock_guard<std::mutex> hold(hookLock_);
    if (releaseHook_) {
        releaseHook_(buffer);
    }
}

int AudioDevice::VoicesInUse() {
    std::lock_guard<std::mutex> hold(lock_);
    // voices_ keeps every source ever created, lent or free, so the difference is what is lent
    // out.
    return int(voices_.size() - freeVoices_.size());
}

Voice* AudioDevice::AcquireVoice() {
    if (!freeVoices_.empty()) {
        Voice* voice = freeVoices_.back();
        freeVoices_.pop_back();
        return voice;
    }
    // With nothing free and the cap reached the caller gets null and has to cope without a source.
    if (int(voices_.size()) >= kMaxVoices) {
        return nullptr;
    }
    // Clears any older error, so that the checks below report only these two calls.
    alGetError();
    Voice* voice = new Voice;
    alGenSources(1, &voice->source);
    if (alGetError() != AL_NO_ERROR) {
        delete voice;
        return nullptr;
    }
    alGenBuffers(kQueueDepth, voice->buffers);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &voice->source);
        delete voice;
        return nullptr;
    }
    // All chunk buffers of a new voice start out free. The voice itself goes straight to the
    // caller and enters freeVoices_ only through ReleaseVoice.
    voice->free.assign(voice->buffers, voice->buffers + kQueueDepth);
    voices_.push_back(voice);
    return voice;
}

void AudioDevice::ReleaseVoice(Voice* voice) {
    freeVoices_.push_back(voice);
}

void AudioDevice::Activate(SoundBuffer* buffer) {
    active_.push_back(buffer);
}

void AudioDevice::Deactivate(SoundBuffer* buffer) {
    active_.erase(std::remove(active_.begin(), active_.end(), buffer), active_.end());
}

void AudioDevice::Forget(SoundBuffer* buffer) {
    Deactivate(buffer);
    buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), buffer), buffers_.end());
}

void AudioDevice::UpdateActive() {
    // Walks a copy, because a buffer that leaves or joins active_ during its update would
    // invalidate the iteration.
    std::vector<SoundBuffer*> playing = active_;
    for (SoundBuffer* buffer : playing) {
        buffer->Update();
    }
}

void AudioDevice::WatchLoop() {
    while (!stopWatcher_) {
        // Sleeps before taking the lock, leaving it free for other threads during the wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(kWatchPeriodMs));
        std::lock_guard<std::mutex> hold(lock_);
        UpdateActive();
    }
}

}  // namespace audio
