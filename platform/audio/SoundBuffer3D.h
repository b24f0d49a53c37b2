// The 3D controls of a sound buffer: its position and velocity in the listener's world.
// Holds a reference to the buffer until released.
#pragma once

#include <cstdint>

namespace audio {

class SoundBuffer;

class SoundBuffer3D {
public:
    explicit SoundBuffer3D(SoundBuffer* buffer);
    virtual ~SoundBuffer3D();

    bool SetPosition(float x, float y, float z);
    bool SetVelocity(float x, float y, float z);
    void Release();
    SoundBuffer* Buffer() const { return buffer_; }

private:
    SoundBuffer* buffer_;
};

}  // namespace audio
