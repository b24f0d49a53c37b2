// Sound buffers: data, cursor and notifications kept here; chunks fed to a pooled source.
#include "platform/audio/SoundBuffer.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <algorithm>
#include <cstring>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioVoice.h"
#include "platform/audio/SoundBuffer3D.h"
#include "platform/audio/SoundEvent.h"
#include "platform/audio/SoundListener.h"
#include "platform/os/ByteReader.h"

namespace audio {

namespace {
// Keeps PCM data in memory and plays it in short chunks queued on an OpenAL source borrowed from
// the device. Play takes a voice, Feed fills its free buffers from feedPos_, and Update takes back
// the buffers already played, moves cursor_ and signals the notifications passed on the way.
// Finish gives the voice back when play ends. Public methods that touch playback state take the
// device's lock_, which is not recursive, and the private ones expect it held, so a private method
// must not call a public one that locks.
const uint32_t kMaxChunkFrames = 1024;
const uint32_t kMinChunkFrames = 64;
// Chunks are a sixteenth of the buffer at most, so the data queued ahead of the cursor
// stays well inside the half a streaming writer is not refilling.
const uint32_t kChunksPerBufferMin = 16;

// Brings both widths to signed 16 bits. 8-bit PCM is unsigned with its middle at 128, so 128
// becomes 0, 255 becomes 32512 and 0 becomes -32768.
int16_t SampleAt(const uint8_t* p, uint16_t bits) {
    if (bits == 8) {
        return int16_t((int(p[0]) - 128) << 8);
    }
    return int16_t(os::ByteReader::Le16(p));
}

int16_t Scaled(int16_t s, float gain) {
    return int16_t(float(s) * gain);
}
}  // namespace

// The data is cut to whole frames: 10 bytes asked for with a blockAlign of 4 give 8. blockAlign
// must not be zero, since it is a divisor here and in Feed. refs_ starts at 1 for the creator.
SoundBuffer::SoundBuffer(AudioDevice* device, const BufferDesc& desc)
    : device_(device),
      refs_(1),
      flags_(desc.flags),
      format_(desc.format),
      data_(desc.bytes - desc.bytes % desc.format.blockAlign, 0),
      lockOffset_(0),
      locked_(false),
      volume_(kVolumeFull),
      pan_(0),
      position_{0, 0, 0},
      velocity_{0, 0, 0},
      playing_(false),
      looping_(false),
      cursor_(0),
      feedPos_(0),
      accounted_(0),
      chunkBytes_(0),
      voice_(nullptr) {
    uint32_t frames = Size() / format_.blockAlign;
    // 2000 frames give chunks of 125 frames and 65536 frames give the cap of 1024. 512 frames
    // would give 32, so the floor of 64 applies and the buffer is split into 8 chunks instead of
    // 16.
    uint32_t chunkFrames = std::max(kMinChunkFrames, std::min(kMaxChunkFrames, frames / kChunksPerBufferMin));
    chunkBytes_ = chunkFrames * format_.blockAlign;
}

SoundBuffer::~SoundBuffer() {}

uint32_t SoundBuffer::AddRef() {
    if (!device_) {
        return ++refs_;
    }
    std::lock_guard<std::mutex> hold(device_->lock_);
    return ++refs_;
}

uint32_t SoundBuffer::Release() {
    AudioDevice* device = device_;
    if (device) {
        std::unique_lock<std::mutex> hold(device->lock_);
        if (--refs_ > 0) {
            return refs_;
        }
        // The notification runs with the lock dropped, so device_ has to be tested again once the
        // lock is back. The local copy of the pointer keeps the mutex reachable even if the buffer
        // was detached in between.
        hold.unlock();
        device->NotifyRelease(this);
        hold.lock();
        if (device_) {
            Detach();
            device->Forget(this);
        }
    } else if (--refs_ > 0) {
        return refs_;
    }
    // The lock's scope has ended by now, and Detach has already given back any voice, so the
    // destructor has nothing to stop.
    delete this;
    return 0;
}

// Cuts the buffer loose from the device without firing stop notifications, unlike Finish. With
// device_ null, playback calls return false, and AddRef and Release count without a lock.
void SoundBuffer::Detach() {
    if (voice_) {
        StopVoice();
    }
    playing_ = false;
    device_ = nullptr;
}

// Hands out staging_ instead of data_, so a Feed during the write still reads the old bytes. One
// lock can be open at a time, and the next Lock refills staging_, which ends the use of the
// earlier pointer. A range past the end is shortened: 200 bytes at offset 900 of a 1000-byte
// buffer give 100.
bool SoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** data, uint32_t* lockedBytes) {
    if (!device_ || offset >= Size() || !data) {
        return false;
    }
    std::lock_guard<std::mutex> hold(device_->lock_);
    if (locked_) {
        return false;
    }
    uint32_t n = bytes == 0 ? Size() - offset : std::min(bytes, Size() - offset);
    staging_.assign(data_.begin() + offset, data_.begin() + offset + n);
    lockOffset_ = offset;
    locked_ = true;
    *data = staging_.data();
    if (lockedBytes) {
        *lockedBytes = n;
    }
    return true;
}

bool SoundBuffer::Unlock() {
    if (!device_ || !locked_) {
        return false;
    }
    std::lock_guard<std::mutex> hold(device_->lock_);
    // The whole locked range is stored, written to or not. Chunks already queued keep their old
    // samples; the new bytes are heard once Feed reads this range.
    std::copy(staging_.begin(), staging_.end(), data_.begin() + lockOffset_);
    locked_ = false;
    return true;
}

bool SoundBuffer::Play(bool looping) {
    if (!device_) {
        return false;
    }
    std::lock_guard<std::mutex> hold(device_->lock_);
    looping_ = looping;
    if (playing_) {
        return true;
    }
    if (!StartVoice()) {
        return false;
    }
    // Feeding, notification accounting and the cursor all start from the same byte, so
    // notifications before the cursor do not fire.
    feedPos_ = accounted_ = cursor_;
    Feed();
    // Nothing could be queued, as when a single play starts with the cursor at the end of the
    // data. The voice goes back at once so that it is not held by a silent buffer.
    if (queue_.empty()) {
        StopVoice();
        return false;
    }
    alSourcePlay(voice_->source);
    playing_ = true;
    device_->Activate(this);
    return true;
}

bool SoundBuffer::Stop() {
    if (!device_) {
        return false;
    }
    std::lock_guard<std::mutex> hold(device_->lock_);
    if (!playing_) {
        return true;
    }
    // Brings the cursor up to what has been heard and fires the notifications passed. It may find
    // that play has ended and call Finish itself, hence the second test of playing_, which keeps
    // the stop notifications from firing twice.
    Update();
    if (playing_) {
        Finish(cursor_);
    }
    return true;
}

bool SoundBuffer::SetCurrentPosition(uint32_t offset) {
    if (!device_ || offset >= Size()) {
        return false;
    }
    std::lock_guard<std::mutex> hold(device_->lock_);
    // The cursor must sit on a frame boundary, or Feed would read samples split across frames:
    // with a blockAlign of 4, offset 10 becomes 8.
    offset -= offset % format_.blockAlign;
    if (playing_) {
        Update();
    }
    if (!playing_) {
        cursor_ = offset;
        return true;
    }
    // Drop what was queued from the old position and go on from the new one.
    alSourceStop(voice_->source);
    // OpenAL lets the queue be detached this way on a stopped source, so the stop has to come
    // first. After it no buffer is queued, and all kQueueDepth of them can be listed as free.
    alSourcei(voice_->source, AL_BUFFER, 0);
    voice_->free.assign(voice_->buffers, voice_->buffers + kQueueDepth);
    queue_.clear();
    cursor_ = feedPos_ = accounted_ = offset;
    Feed();
    alSourcePlay(voice_->source);
    return true;
}

bool SoundBuffer::GetCurrentPosition(uint32_t* play) {
    if (!device_ || !play) {
        return false;
    }
    std::lock_guard<std::mutex> hold(device_->lock_);
    if (playing_) {
        Update();
    }
    *play = cursor_;
    return true;
}

bool SoundBuffer::IsPlaying() {
    if (!device_) {
        return false;
    }
    std::lock_guard<std::mutex> hold(device_->lock_);
    if (playing_) {
        Update();
    }
    return playing_;
}

bool SoundBuffer::IsLooping() {
    if (!device_) {
        return false;
    }
    std::lock_guard<std::mutex> hold(device_->lock_);
    return playing_ && looping_;
}

bool SoundBuffer::SetVolume(int32_t volume) {
    if (!device_) {
        return false;
    }
    std::lock_guard<std::mutex> hold(device_->lock_);
    volume_ = std::max(kVolumeSilent, std::min(kVolumeFull, volume));
    ApplyGain();
    return true;
}

int32_t SoundBuffer::Volume() {
    if (!device_) {
        return volume_;
    }
    std::lock_guard<std::mutex> hold(device_->lock_);
    return volume_;
}

bool SoundBuffer::SetPan(int32_t pan) {
    if (!device_) {
        return false;
    }
    std::lock_guard<std::mutex> hold(device_->lock_);
    // The pan goes into the samples as Feed mixes them, not to the source, so a change is heard
    // from the next chunk queued. 3D buffers ignore it.
    pan_ = std::max(kPanLeft, std::min(kPanRight, pan));
    return true;
}

int32_t SoundBuffer::Pan() {
    if (!device_) {
        return pan_;
    }
    std::lock_guard<std::mutex> hold(device_->lock_);
    return pan_;
}

bool SoundBuffer::SetNotificationPositions(const PositionNotify* list, int count) {
    if (!device_ || !(flags_ & kBufferCtrlPositionNotify) || count < 0 || (count > 0 && !list)) {
        return false;
    }
    std::lock_guard<std::mutex> hold(device_->lock_);
    if (playing_) {
        return false;
    }
    // The whole list is checked before it is stored, so a bad entry leaves the old notifications
    // in place. The events are kept as plain pointers and must outlive their use here; a count of
    // 0 clears the list.
    for (int i = 0; i < count; ++i) {
        if (!list[i].event || (list[i].offset != kOffsetStop && list[i].offset >= Size())) {
            return false;
        }
    }
    notify_.assign(list, list + count);
    return true;
}

SoundBuffer3D* SoundBuffer::Get3D() {
    if (!device_ || !(flags_ & kBufferCtrl3D)) {
        return nullptr;
    }
    // The constructor calls AddRef, which takes the device lock, so the lock must not be held
    // here.
    return new SoundBuffer3D(this);
}

// Borrows a voice and sets up its source for this buffer, since a pooled source may still carry
// settings from an earlier user. On failure voice_ stays null and nothing else has changed.
bool SoundBuffer::StartVoice() {
    voice_ = device_->AcquireVoice();
    if (!voice_) {
        return false;
    }
    ALuint s = voice_->source;
    bool is3D = (flags_ & kBufferCtrl3D) != 0;
    // Feed does the looping by wrapping its read position. A looping OpenAL source would repeat
    // its queue and report no processed buffers, which would starve Update.
    alSourcei(s, AL_LOOPING, AL_FALSE);
    alSourcef(s, AL_PITCH, 1.0f);
    // A 2D buffer is placed relative to the listener, at its origin, so listener moves do not
    // change how it sounds.
    alSourcei(s, AL_SOURCE_RELATIVE, is3D ? AL_FALSE : AL_TRUE);
    if (device_->directChannels_) {
        alSourcei(s, AL_DIRECT_CHANNELS_SOFT, is3D ? AL_FALSE : AL_TRUE);
    }
    if (is3D) {
        alSourcef(s, AL_ROLLOFF_FACTOR, device_->listener_->RolloffFactor());
        Apply3D();
    } else {
        alSource3f(s, AL_POSITION, 0, 0, 0);
        alSource3f(s, AL_VELOCITY, 0, 0, 0);
    }
    ApplyGain();
    return true;
}

// Needs a non-null voice_. The source is stopped and emptied and its free list refilled before the
// release, so the next user gets a voice with all buffers available.
void SoundBuffer::StopVoice() {
    alSourceStop(voice_->source);
    alSourcei(voice_->source, AL_BUFFER, 0);
    voice_->free.assign(voice_->buffers, voice_->buffers + kQueueDepth);
    queue_.clear();
    device_->ReleaseVoice(voice_);
    voice_ = nullptr;
}

// Without a voice the value just waits in volume_; StartVoice calls this again for the next play.
void SoundBuffer::ApplyGain() {
    if (voice_) {
        alSourcef(voice_->source, AL_GAIN, GainOfVolume(volume_));
    }
}

void SoundBuffer::Apply3D() {
    if (voice_ && (flags_ & kBufferCtrl3D)) {
        // The game's world is left-handed, the mixer's right-handed: z turns round.
        alSource3f(voice_->source, AL_POSITION, position_[0], position_[1], -position_[2]);
        alSource3f(voice_->source, AL_VELOCITY, velocity_[0], velocity_[1], -velocity_[2]);
    }
}

// Queues chunks until the voice has no free buffer or a single play runs out of data. Samples are
// converted to 16 bits on the way, mono for 3D and stereo otherwise, so the queued bytes do not
// match data_ in size.
void SoundBuffer::Feed() {
    bool is3D = (flags_ & kBufferCtrl3D) != 0;
    uint16_t bits = format_.bitsPerSample;
    uint16_t channels = format_.channels;
    uint32_t sampleBytes = bits / 8;
    // Pan lowers just the opposite side: a pan of 600 scales the left channel by
    // GainOfVolume(-600) and leaves the right at 1.
    float left = pan_ > 0 ? GainOfVolume(-pan_) : 1.0f;
    float right = pan_ < 0 ? GainOfVolume(pan_) : 1.0f;
    while (!voice_->free.empty()) {
        if (feedPos_ >= Size()) {
            if (!looping_) {
                break;
            }
            feedPos_ = 0;
        }
        // The last chunk before the end is cut short instead of wrapping, so a segment is one
        // unbroken range of data_.
        uint32_t bytes = std::min(chunkBytes_, Size() - feedPos_);
        uint32_t frames = bytes / format_.blockAlign;
        const uint8_t* src = data_.data() + feedPos_;
        // OpenAL places mono buffers in space but not stereo ones, so a 3D buffer sends one
        // channel, the first of each frame.
        int outChannels = is3D ? 1 : 2;
        scratch_.resize(size_t(frames) * outChannels);
        for (uint32_t i = 0; i < frames; ++i) {
            const uint8_t* frame = src + size_t(i) * format_.blockAlign;
            int16_t l = SampleAt(frame, bits);
            if (is3D) {
                scratch_[i] = l;
                continue;
            }
            int16_t r = channels == 2 ? SampleAt(frame + sampleBytes, bits) : l;
            scratch_[2 * i] = Scaled(l, left);
            scratch_[2 * i + 1] = Scaled(r, right);
        }
        ALuint buffer = voice_->free.back();
        voice_->free.pop_back();
        // alBufferData copies the samples, which lets scratch_ be reused for the next chunk.
        alBufferData(buffer, is3D ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, scratch_.data(),
                     ALsizei(scratch_.size() * sizeof(int16_t)), ALsizei(format_.samplesPerSec));
        alSourceQueueBuffers(voice_->source, 1, &buffer);
        queue_.push_back(Segment{feedPos_, bytes});
        feedPos_ += bytes;
    }
}

// Catches up with the source: takes back played buffers, fires notifications, moves the cursor,
// then refills. It can end the play through Finish, so callers must test playing_ again before
// they use voice_.
void SoundBuffer::Update() {
    if (!playing_ || !voice_) {
        return;
    }
    ALuint s = voice_->source;
    ALint processed = 0;
    alGetSourcei(s, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && !queue_.empty(); --processed) {
        ALuint done = 0;
        alSourceUnqueueBuffers(s, 1, &done);
        voice_->free.push_back(done);
        Segment seg = queue_.front();
        queue_.pop_front();
        // A played segment is accounted for up to its end. While others are queued, accounted_
        // then moves to the next one's start; after the segment 7500..8000 of a looping 8000-byte
        // buffer that is 0, so a fired range does not span the wrap.
        FireRange(accounted_, seg.start + seg.bytes);
        accounted_ = queue_.empty() ? feedPos_ : queue_.front().start;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    if (!queue_.empty()) {
        ALint offset = 0;
        // The offset is counted in frames and scaled by the blockAlign of data_, because the
        // queued samples have another size: 100 frames of 8-bit mono are 100 bytes here but 400 in
        // the stereo queue. The clamp to front.bytes keeps the cursor inside the front segment if
        // the source has moved on since.
        alGetSourcei(s, AL_SAMPLE_OFFSET, &offset);
        const Segment& front = queue_.front();
        uint32_t heard =
            front.start + std::min(uint32_t(std::max(offset, 0)) * format_.blockAlign, front.bytes);
        FireRange(accounted_, heard);
        accounted_ = heard;
        cursor_ = heard;
    }
    Feed();
    if (queue_.empty()) {
        // Played to the end of a single play.
        Finish(0);
        return;
    }
    if (state != AL_PLAYING) {
        // The feed fell behind and the source ran dry: go on.
        alSourcePlay(s);
    }
}

// Stop passes the current cursor so that Play resumes there; a finished single play passes 0 to
// start over. Stop notifications go out last, when the state already says stopped.
void SoundBuffer::Finish(uint32_t cursor) {
    StopVoice();
    playing_ = false;
    cursor_ = cursor;
    device_->Deactivate(this);
    FireStop();
}

// The range is half open, so back-to-back ranges fire a position once: offset 500 belongs to
// 500..1000 and not to 0..500.
void SoundBuffer::FireRange(uint32_t from, uint32_t to) {
    for (const PositionNotify& n : notify_) {
        if (n.offset != kOffsetStop && n.offset >= from && n.offset < to) {
            n.event->Signal();
        }
    }
}

void SoundBuffer::FireStop() {
    for (const PositionNotify& n : notify_) {
        if (n.offset == kOffsetStop) {
            n.event->Signal();
        }
    }
}

}  // namespace audio
