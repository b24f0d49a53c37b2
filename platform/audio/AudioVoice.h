// Inside the audio layer only: a mixer source with its chunk buffers, lent to a playing
// sound buffer by the device's pool.
#pragma once

#include <AL/al.h>

#include <vector>

namespace audio {

const int kQueueDepth = 4;  // chunks queued ahead of the play cursor

struct Voice {
    ALuint source;
    ALuint buffers[kQueueDepth];
    std::vector<ALuint> free;
};

}  // namespace audio
