// The music stream: libvorbisfile over a packed file, refilled into a looping stream buffer.
#include "engine/sound/COggDecoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/Log.h"
#include "engine/PackFile.h"
#include "engine/sound/Sound.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/audio/SoundEvent.h"
#include "platform/os/Thread.h"

namespace {
// Streams music from a packed file into a looping sound buffer. The constructor opens the file
// through the OggMem callbacks, reads the loop comment and sets two position marks that share one
// event. StreamMain then repeats StreamPass, which waits for that event and has Refill decode into
// the half that is not playing; Play starts the sound separately. A failed setup leaves buffer
// null, which the methods test for, and the destructor joins the thread before it frees what the
// thread uses.
const uint32_t kStreamFlags = audio::kBufferGetCurrentPosition2 | audio::kBufferGlobalFocus |
                              audio::kBufferCtrlPositionNotify | audio::kBufferCtrlVolume;
const unsigned kStreamWaitMs = 1000;
const uint16_t kStreamBits = 16;
const uint32_t kNoCursor = 0xffffffff;
// Reads in a row that add nothing before the rest of a half is left silent.
const int kMaxEmptyReads = 2;

uint32_t StreamMain(void* self) {
    COggDecoder* decoder = static_cast<COggDecoder*>(self);
    while (decoder->running) {
        decoder->StreamPass(kStreamWaitMs);
    }
    return 0;
}
}  // namespace

size_t OggMemRead(void* destination, size_t size, size_t count, void* source) {
    PackFile* f = static_cast<PackFile*>(source);
    if (!f || size == 0) {
        return 0;
    }
    size_t remaining = f->size - size_t(f->cursor - f->data);
    // Copies whole items only, as fread counts them: with 10 bytes left and size 4 it copies 8
    // bytes and returns 2. A result of 0 tells vorbisfile that the data has ended.
    size_t n = std::min(remaining / size, count);
    memcpy(destination, f->cursor, n * size);
    f->cursor += n * size;
    return n;
}

int OggMemSeek(void* source, ogg_int64_t offset, int origin) {
    PackFile* f = static_cast<PackFile*>(source);
    if (!f) {
        return -1;
    }
    // The low 32 bits are taken as a signed number, so a backward offset keeps its sign: -1 stays
    // -1.
    return PackSeek(f, long(int32_t(uint32_t(uint64_t(offset) & 0xffffffffu))), origin);
}

long OggMemTell(void* source) {
    PackFile* f = static_cast<PackFile*>(source);
    return f ? long(f->cursor - f->data) : -1;
}

int OggMemClose(void*) {
    // ov_clear calls this, but the packed file belongs to the decoder, whose destructor closes it.
    return 0;
}

void ReadLoopComment(const vorbis_comment* comments, int32_t& start, int32_t& end) {
    if (!comments) {
        return;
    }
    for (int i = 0; i < comments->comments; ++i) {
        const char* text = comments->user_comments[i];
        if (text && strstr(text, "COMMENT")) {
            // sscanf writes only the numbers it matches, so "COMMENT=500" changes start alone.
            // With several matching comments the last one wins.
            sscanf(text, "COMMENT=%d,%d", &start, &end);
        }
    }
}

uint32_t StreamBufferSize(uint32_t requested, uint16_t blockAlign) {
    uint32_t size = std::max(kStreamBufferMin, std::min(kStreamBufferMax, requested));
    uint32_t unit = 2u * blockAlign;
    // Rounded down to two whole frames, so both halves begin on a frame boundary. A 16-bit stereo
    // frame has 4 bytes, which makes the unit 8 and turns 10001 into 10000. blockAlign must not be
    // 0.
    return size - size % unit;
}

COggDecoder::COggDecoder(uint32_t size, audio::AudioDevice* device, const char* path, bool startThread)
    : vorbisFile{},
      format{},
      bufferSize(size),
      loopStart(0),
      loopEnd(0),
      buffer(nullptr),
      thread(nullptr),
      file(nullptr),
      volume(100),
      running(0),
      event(nullptr),
      half(0),
      opened_(false) {
    file = OpenPackFile(path);
    if (!file) {
        return;
    }
    ov_callbacks callbacks = {OggMemRead, OggMemSeek, OggMemClose, OggMemTell};
    if (ov_open_callbacks(file, &vorbisFile, nullptr, 0, callbacks) < 0) {
        LogPrintf("%s: cannot be played (not a readable Ogg Vorbis stream)\n", path);
        return;
    }
    // Set before the checks that follow, so the destructor calls ov_clear even when one of them
    // fails.
    opened_ = true;
    vorbis_info* info = ov_info(&vorbisFile, -1);
    if (!info || info->channels < 1 || info->channels > 2 || info->rate <= 0) {
        LogPrintf("%s: cannot be played (channels other than 1 or 2)\n", path);
        return;
    }
    // The buffer runs at the stream's own rate, so music of any rate plays at its speed.
    format = audio::PcmFormat(uint16_t(info->channels), uint32_t(info->rate), kStreamBits);
    ReadLoopComment(ov_comment(&vorbisFile, -1), loopStart, loopEnd);
    bufferSize = StreamBufferSize(size, format.blockAlign);
    if (!device) {
        return;
    }
    buffer = device->CreateBuffer(audio::BufferDesc{kStreamFlags, bufferSize, format});
    if (!buffer) {
        return;
    }
    event = new audio::SoundEvent;
    audio::PositionNotify marks[2] = {{0, event}, {bufferSize / 2, event}};
    buffer->SetNotificationPositions(marks, 2);
    // Has to be set before the thread starts, since StreamMain leaves at once when it finds 0.
    running = 1;
    if (startThread) {
        thread = new os::Thread;
        if (!thread->Start(&StreamMain, this)) {
            running = 0;
        }
    }
}

COggDecoder::~COggDecoder() {
    running = 0;
    if (thread) {
        // Wakes the thread at once instead of letting it sit out its wait.
        event->Signal();
        thread->Join();
        delete thread;
        thread = nullptr;
    }
    if (buffer) {
        buffer->Stop();
        buffer->SetCurrentPosition(0);
        buffer->Release();
        buffer = nullptr;
    }
    // The buffer's position marks name this event, so it is freed only after the buffer is
    // released.
    delete event;
    event = nullptr;
    if (opened_) {
        ov_clear(&vorbisFile);
    }
    if (file) {
        ClosePackFile(file);
        file = nullptr;
    }
}

void COggDecoder::SetVolume() {
    if (buffer) {
        buffer->SetVolume(SoundVolume(volume, kMusicVolumeScale));
    }
}

bool COggDecoder::Play() {
    if (!buffer) {
        return false;
    }
    SetVolume();
    return buffer->Play(true);
}

void COggDecoder::StreamPass(unsigned waitMs) {
    bool fired = event && event->Wait(waitMs);
    // running is tested again here because the destructor's signal ends the wait as well.
    if (fired && running && buffer) {
        uint32_t cursor = kNoCursor;
        uint32_t halfBytes = bufferSize / 2;
        if (buffer->GetCurrentPosition(&cursor) && cursor != kNoCursor) {
            // half names the half the cursor must be in before the other one is written. With 8192
            // bytes and half 0, a cursor at 100 refills half 1; the next refill waits until the
            // cursor has reached 4096. An extra signal within the same half therefore writes
            // nothing.
            if (half == 0 && cursor < halfBytes) {
                half = 1;
                Refill(1);
            } else if (half == 1 && cursor >= halfBytes) {
                half = 0;
                Refill(0);
            }
        }
    }
    os::YieldThread();
}

// The lapping seek blends the sound across the jump, which softens the seam at the loop.
void COggDecoder::SeekTo(int32_t sample) {
    // A loop start past the end of the stream cannot be reached: start over instead.
    if (ov_pcm_seek_lap(&vorbisFile, sample) != 0) {
        ov_pcm_seek_lap(&vorbisFile, 0);
    }
}

void COggDecoder::Refill(int h) {
    void* locked = nullptr;
    uint32_t lockedBytes = 0;
    if (!buffer || !buffer->Lock(0, 0, &locked, &lockedBytes)) {
        return;
    }
    const uint32_t halfBytes = bufferSize / 2;
    char* target = static_cast<char*>(locked) + uint32_t(h) * halfBytes;
    const bool loops = HasLoop();
    // The loop start is used at the end of the stream even when the loop points are not a usable
    // pair; a negative one counts as 0.
    const int32_t restart = loopStart >= 0 ? loopStart : 0;
    uint32_t filled = 0;
    int empty = 0;
    while (filled < halfBytes) {
        // ov_read may return fewer bytes than asked for, so the loop keeps asking until the half
        // is full. The arguments 0, 2, 1 select little-endian, 16-bit, signed samples.
        long r = ov_read(&vorbisFile, target + filled, int(halfBytes - filled), 0, 2, 1, nullptr);
        long added = r > 0 ? r : 0;
        if (r <= 0) {
            // End of the stream or a decoding error: go on from the loop start.
            SeekTo(restart);
        } else {
            // The position after the block just decoded. With loopEnd 5000, p = 5100 and 4-byte
            // frames, the last 400 bytes lie past the loop end; they are left out of filled, so
            // the next read overwrites them.
            ogg_int64_t p = ov_pcm_tell(&vorbisFile);
            if (loops && p >= loopEnd) {
                SeekTo(loopStart);
                // What was decoded past the end is taken back, never more than this read added.
                long back = long(std::min<ogg_int64_t>((p - loopEnd) * format.blockAlign, r));
                added = r - back;
            }
        }
        filled += uint32_t(added);
        if (added > 0) {
            empty = 0;
        } else if (++empty >= kMaxEmptyReads) {
            // Ends the loop for a stream that yields nothing more. Zero is silence in signed
            // 16-bit samples.
            memset(target + filled, 0, halfBytes - filled);
            break;
        }
    }
    buffer->Unlock();
}
